// The log review: the browse's model under QAbstractItemModelTester, its
// laziness on a long log, and the dialog's Erase, Print, Help and Close.
#include "admin/log_review.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include "admin/gui/gui_board.h"
#include "admin/gui/log_fill.h"
#include "admin/gui/log_review_dialog.h"
#include "store/logs.h"
#include "util/gui/message_boxes.h"
#include "util/gui/resource_library.h"

using namespace tavlex;
using namespace tavlex::admin;
using namespace tavlex::admin::gui;
using test::child;
using test::click;
using test::when_shown;

class LogReviewTest : public QObject {
  Q_OBJECT
 private slots:
  // Resources are loaded once for the whole run, so every dialog built by the later slots finds
  // them already registered.
  void initTestCase() { tavlex::gui::init_resources(); }

  void modelListsNewestFirstAndPassesTheTester() {
    test::GuiBoard b;
    for (int i = 1; i <= 300; ++i) store::LOGERRS(b.env, "Error " + std::to_string(i));
    // The log has to be opened before LogModel is built over it; the model is constructed right
    // after the open succeeds.
    QVERIFY(open_log(b.env, LogKind::Errs));
    LogModel model(b.env, LogKind::Errs);
    // The tester stays alive to the end of the slot and checks the model on every change,
    // reporting through QtTest, so the resync below is checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("User Name"));
    // Rows run newest first: the 300 entries were written as 1 to 300, so row 0 holds "Error 300"
    // and row 299 holds "Error 1". Descriptions come back padded, hence the trims.
    QCOMPARE(model.index(0, 1).data().toString().trimmed(), QStringLiteral("Error 300"));
    QCOMPARE(model.index(299, 1).data().toString().trimmed(), QStringLiteral("Error 1"));
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("09:00 AM"));
    // The background role is checked on the first row; it must be plain white.
    QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 255));
    {
      // Another workstation appends meanwhile.
      ProgramState st2 = b.st;
      // Copying the state and using a separate Session gives a second writer that shares the files
      // but not this model's handles.
      store::Session db2;
      Env env2{st2, db2, b.clock, b.pump};
      store::LOGERRS(env2, "Error 301");
    }
    // The model keeps the count it had until resync is called, so an append made elsewhere is not
    // seen straight away.
    QCOMPARE(model.rowCount(), 300);  // shown at the next re-synchronisation
    // After resync the count grows by one and the new entry takes row 0, so newest-first holds
    // across a re-synchronisation.
    model.resync();
    QCOMPARE(model.rowCount(), 301);
    QCOMPARE(model.index(0, 1).data().toString().trimmed(), QStringLiteral("Error 301"));
    b.db.close_all();
  }

  // 50000 entries are used so that reading the whole log would show up clearly in the read count.
  void aLongLogIsReadOnlyWhereTheViewLooks() {
    test::GuiBoard b;
    const int kEntries = 50000;
    // The entries are written straight into the two files the store names for the activity log,
    // which is faster than logging them one by one.
    QVERIFY(test::fill_activity_log(b.st.data_file(store::kActyFile), b.st.data_file(store::kActyNxFile), kEntries));
    QVERIFY(open_log(b.env, LogKind::Acty));
    LogModel model(b.env, LogKind::Acty);
    QTableView view;
    view.setModel(&model);
    // Fixed row heights keep the header from sizing each row to its contents, which would make the
    // view read every row.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(700, 400);
    view.show();
    // Waiting until the window is exposed means the first paint, which reads the top rows, has
    // already happened before anything is counted.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(model.rowCount(), kEntries);
    // Scrolling to the bottom and forcing a repaint makes the view read the last page, so both
    // ends of the log are read.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    view.viewport()->repaint();
    QVERIFY(model.rows().reads() > 0);  // the paints read the rows they show
    // The last row is the oldest entry, "Entry 1".
    QCOMPARE(model.index(kEntries - 1, 1).data().toString().trimmed(), QStringLiteral("Entry 1"));
    // The top and the bottom of the log, not the fifty thousand entries between.
    QVERIFY2(model.rows().reads() <= 4u * LogRows::kBlock, qPrintable(QString::number(model.rows().reads())));
    b.db.close_all();
  }

  // One pass through the activity dialog: Print cancelled, Erase confirmed, Help, then Close.
  void reviewDialogErasesPrintsAndHelps() {
    test::GuiBoard b;
    for (int i = 1; i <= 3; ++i) store::LOGACTY(b.env, "Entry " + std::to_string(i));
    tavlex::gui::QtMessageBoxes boxes;
    QStringList help;
    // The help callback records each key the dialog passes, so the test can check which topic Help
    // asked for.
    QtLogReviewDialog dialog(b.env, boxes, nullptr, [&](const QString& k) { help << k; });
    bool checked = false;
    // These checks run while ADMN_ACTY below holds the dialog open; `checked` is set only at the
    // end, which proves the callback ran all the way through.
    when_shown([&](QWidget* d) {
      QCOMPARE(d->objectName(), QStringLiteral("A_ACTY"));
      // Controls are found by id: 101 is the table, and the buttons clicked below are 901 Close,
      // 902 Erase, 903 Print and 904 Help.
      auto* view = child<QTableView>(d, 101);
      QVERIFY(view && view->model());
      QCOMPARE(view->model()->rowCount(), 3);
      // The activity view has six columns, one more than the error view checked at the end of the
      // file.
      QCOMPARE(view->model()->columnCount(), 6);
      QCOMPARE(view->columnWidth(1), 150);
      QVERIFY(view->columnWidth(5) >= 200);  // the last column takes the room left
      QCOMPARE(view->currentIndex().row(), 0);

      // Print, cancelled at its first dialog: the browse is re-read, no entry is added.
      when_shown([](QWidget* p) {
        QCOMPARE(p->objectName(), QStringLiteral("PRINT1"));
        click(p, 903);
      });
      click(d, 903);
      QCOMPARE(view->model()->rowCount(), 3);

      // The answer is primed before Erase is clicked, since the confirm box is modal and must be
      // answered inside the click.
      tavlex::gui::QtMessageBoxes::setNextAnswer(QMessageBox::Yes);
      click(d, 902);
      QCOMPARE(tavlex::gui::QtMessageBoxes::lastText(), QStringLiteral("Erase the Activity Log?"));
      QCOMPARE(tavlex::gui::QtMessageBoxes::lastTitle(), QStringLiteral("Confirm"));
      // After the erase only the record of the erasure is left, and it carries the signed-in
      // user's name in column 4.
      QCOMPARE(view->model()->rowCount(), 1);
      QCOMPARE(view->model()->index(0, 1).data().toString().trimmed(), QStringLiteral("Erased Activity Log"));
      QCOMPARE(view->model()->index(0, 4).data().toString().trimmed(), QStringLiteral("JANE SMITH"));

      // Help must leave the dialog open and give focus back to the table.
      click(d, 904);
      QVERIFY(d->isVisible());
      QCOMPARE(d->focusWidget(), view);
      click(d, 901);
      QVERIFY(!d->isVisible());
      checked = true;
    });
    // ADMN_ACTY returns only once the dialog has closed, so `checked` and `help` are read after
    // the callback has finished.
    QVERIFY(ADMN_ACTY(b.env, dialog, boxes).ok());
    QVERIFY(checked);
    QCOMPARE(help, QStringList{"Activity Log"});
    QVERIFY(!b.db.used());
    // The file keeps a single line, with the user and the description joined by '|'.
    QCOMPARE(b.log(store::kActyFile), QStringList{"JANE SMITH|Erased Activity Log"});
  }

  // The review opens large enough for about fifteen rows, no header cut and
  // the last column stretching; a size the person sets comes back the next
  // time (kept per workstation beside KESTRIN.INI), and the default size is
  // not written down at all.
  void reviewWindowOpensForFifteenRowsAndKeepsItsSize() {
    QTemporaryDir windir;
    // TAVLEX_WINDIR sends the saved size to the temporary directory; it is unset at the end so
    // later tests do not inherit it.
    qputenv("TAVLEX_WINDIR", windir.path().toLocal8Bit());
    test::GuiBoard b;
    for (int i = 1; i <= 40; ++i) store::LOGACTY(b.env, "Entry " + std::to_string(i));
    tavlex::gui::QtMessageBoxes boxes;
    QtLogReviewDialog dialog(b.env, boxes);
    QSize opened;
    when_shown([&](QWidget* d) {
      auto* view = child<QTableView>(d, 101);
      QHeaderView* header = view->horizontalHeader();
      QVERIFY(view->viewport()->height() >= 15 * view->verticalHeader()->defaultSectionSize());
      // No header section may be narrower than its size hint, which means no heading is cut off.
      for (int c = 0; c < header->count(); ++c) QVERIFY(header->sectionSize(c) >= header->sectionSizeHint(c));
      QVERIFY(header->stretchLastSection());
      QVERIFY(d->width() <= d->screen()->availableGeometry().width());
      opened = d->size();
      // The window is shrunk by 80 by 60 before it closes, so the size saved on closing differs
      // from the default.
      d->resize(opened - QSize(80, 60));
      click(d, 901);
    });
    QVERIFY(ADMN_ACTY(b.env, dialog, boxes).ok());
    // The settings file exists after the first close because a size other than the default was
    // stored.
    QVERIFY(QFile::exists(windir.filePath("TAVLEX.INI")));
    when_shown([&](QWidget* d) {
      QCOMPARE(d->size(), opened - QSize(80, 60));
      // The second run must open at the stored size; going back to the default size should remove
      // the key, and the check after this run looks for that.
      d->resize(opened);  // back to the default: forgotten
      click(d, 901);
    });
    QVERIFY(ADMN_ACTY(b.env, dialog, boxes).ok());
    QVERIFY(!QSettings(windir.filePath("TAVLEX.INI"), QSettings::IniFormat).contains("Windows/A_ACTY/Size"));
    qunsetenv("TAVLEX_WINDIR");
  }

  // An error log with no entries gets one blank entry when it opens, so the view shows a single
  // row and the file holds a single line with an empty user and description.
  void emptyErrorLogShowsOneBlankRow() {
    test::GuiBoard b;
    tavlex::gui::QtMessageBoxes boxes;
    QtLogReviewDialog dialog(b.env, boxes);
    int rows = -1;
    when_shown([&](QWidget* d) {
      QCOMPARE(d->objectName(), QStringLiteral("A_ERRS"));
      auto* view = child<QTableView>(d, 101);
      rows = view->model()->rowCount();
      QCOMPARE(view->model()->columnCount(), 5);
      // In the five-column error view, column 4 is the last one and stretches into the room that
      // is left.
      QVERIFY(view->columnWidth(4) >= 280);
      click(d, 901);
    });
    QVERIFY(ADMN_ERRS(b.env, dialog, boxes).ok());
    QCOMPARE(rows, 1);
    QCOMPARE(b.log(store::kErrsFile), QStringList{"|"});
  }
};

QTEST_MAIN(LogReviewTest)
#include "log_review_test.moc"
