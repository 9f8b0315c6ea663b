// The setup, rebuild and summary dialogs driven as an administrator would, on
// the offscreen platform, with the procedures behind them.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>

#include "admin/gui/administration.h"
#include "admin/gui/gui_board.h"
#include "admin/gui/rebuild_screen.h"
#include "admin/gui/setup_dialogs.h"
#include "admin/gui/summary_dialog.h"
#include "admin/rights.h"
#include "shell/gui/board.h"
#include "store/settings.h"
#include "util/gui/message_boxes.h"
#include "util/gui/resource_library.h"

using namespace tavlex;
using namespace tavlex::admin;
using namespace tavlex::admin::gui;
using test::child;
using test::click;
using test::when_shown;

// Each slot builds its own GuiBoard, so the tables and the signed-on administrator start fresh.
// when_shown queues the steps to run inside the next modal dialog before the call that opens it.
class AdminDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // Loads the dialog resources once for all slots.
  void initTestCase() { tavlex::gui::init_resources(); }

  void systemSetupShowsTheVariablesAndStoresTheChoice() {
    test::GuiBoard b;
    // SYS_INIT fills the slot table and date format from the settings before the dialog reads
    // them.
    store::SYS_INIT(b.st);
    QStringList help;
    QtSystSetupDialog dialog(nullptr, [&](const QString& k) { help << k; });
    when_shown([&](QWidget* d) {
      QCOMPARE(d->objectName(), QStringLiteral("A_SYST"));
      auto* name = child<QLineEdit>(d, 101);
      QCOMPARE(name->text(), QStringLiteral("Network In-Out System"));
      QVERIFY(child<QCheckBox>(d, 102)->isChecked());
      auto* date = child<QComboBox>(d, 201);
      auto* clock = child<QComboBox>(d, 202);
      QCOMPARE(date->count(), 6);
      QCOMPARE(date->currentText(), QStringLiteral("American"));
      QCOMPARE(clock->currentText(), QStringLiteral("12 Hour"));
      click(d, 903);  // help keeps the dialog open and puts the focus back on the name
      QVERIFY(d->isVisible());
      QCOMPARE(d->focusWidget(), name);
      name->setText("Harbour Street");
      child<QCheckBox>(d, 103)->setChecked(false);
      date->setCurrentText("Italian");
      clock->setCurrentText("24 Hour");
      click(d, 901);
    });
    // OK stores the edited name, the cleared error-log switch as "F" and Italian's date code; the
    // 24-hour clock shows in the refilled slot table.
    QVERIFY(ADMN_SYST(b.env, dialog).ok());
    QCOMPARE(help, QStringList{"System Setup"});
    QCOMPARE(b.syst("SYSTNAME"), std::string("Harbour Street"));
    QCOMPARE(b.syst("SYSTDATE"), std::string("IT"));
    QCOMPARE(b.syst("SYSTERRS"), std::string("F"));
    QCOMPARE(b.st.MSHOW[156], std::string("13:00   "));
    QCOMPARE(b.log(store::kActyFile), QStringList{"JANE SMITH|Changed System Setup"});
  }

  void systemSetupWithAnUnknownDateCodeAndCancel() {
    test::GuiBoard b;
    // The unknown code is placed both in memory and in the stored record, so the date list has no
    // entry to select.
    b.st.settings.MSYSTDATE = "XX";
    {
      store::Session s;
      QVERIFY(s.use(b.st.data_file(store::kSystFile), "S"));
      s.go_top();
      QVERIFY(s.rlock());
      QVERIFY(s.put_c("SYSTDATE", "XX").ok());
    }
    QtSystSetupDialog dialog;
    when_shown([&](QWidget* d) {
      QCOMPARE(child<QComboBox>(d, 201)->currentIndex(), -1);  // no selection
      click(d, 901);
    });
    // OK with nothing selected leaves the stored code as it was.
    QVERIFY(ADMN_SYST(b.env, dialog).ok());
    QCOMPARE(b.syst("SYSTDATE"), std::string("XX"));
    when_shown([&](QWidget* d) {
      child<QLineEdit>(d, 101)->setText("Never stored");
      d->close();  // closing the window counts as cancel
    });
    // Closing the window stores nothing and logs nothing: the single activity entry is the one
    // from the first OK.
    QVERIFY(ADMN_SYST(b.env, dialog).ok());
    QCOMPARE(b.syst("SYSTNAME"), std::string("Network In-Out System"));
    QCOMPARE(b.log(store::kActyFile).size(), 1);
  }

  void inOutSetupKeepsAValueOutsideItsList() {
    test::GuiBoard b;
    // 9 hours is not among the 16 list entries, so nothing is selected and the value appears as
    // placeholder text; OK must still store it as 9.00.
    b.st.settings.MSYSTINCR = 9;
    QStringList help;
    QtTvlxSetupDialog dialog(nullptr, [&](const QString& k) { help << k; });
    when_shown([&](QWidget* d) {
      QCOMPARE(d->objectName(), QStringLiteral("A_TVLX"));
      auto* absence = child<QComboBox>(d, 201);
      QCOMPARE(absence->count(), 16);
      QCOMPARE(absence->currentIndex(), -1);
      QCOMPARE(absence->placeholderText(), QStringLiteral("9 Hours"));
      QCOMPARE(child<QComboBox>(d, 202)->currentText(), QStringLiteral("5 Minutes"));
      click(d, 903);
      QCOMPARE(d->focusWidget(), child<QWidget>(d, 101));
      child<QComboBox>(d, 202)->setCurrentText("None");
      child<QCheckBox>(d, 102)->setChecked(false);
      click(d, 901);
    });
    QVERIFY(ADMN_TVLX(b.env, dialog).ok());
    QCOMPARE(help, QStringList{"In-Out Setup"});
    QCOMPARE(b.syst("SYSTINCR"), std::string("9.00"));
    // Choosing None for automatic updates stores 0 minutes.
    QCOMPARE(b.st.settings.MSYSTDATA, 0);
    QCOMPARE(b.syst("SYSTHOME"), std::string("F"));
    QCOMPARE(b.log(store::kActyFile), QStringList{"JANE SMITH|Changed In-Out Setup"});
  }

  void rebuildAsksShowsFourMetersAndCloses() {
    test::GuiBoard b;
    QtRebuildScreen screen;
    when_shown([](QWidget* d) {
      QCOMPARE(d->objectName(), QStringLiteral("A_INDX1"));
      // Answering the confirmation with 902 declines: no progress window opens and no log entry is
      // written.
      click(d, 902);
    });
    QVERIFY(ADMN_INDX(b.env, screen).ok());
    QVERIFY(b.log(store::kActyFile).isEmpty());

    // The progress window is driven directly here to check the meters apart from a rebuild.
    screen.open_progress();
    QPointer<QWidget> window = screen.progress();
    QVERIFY(window && window->isVisible() && !window->isModal());
    QCOMPARE(window->objectName(), QStringLiteral("A_INDX2"));
    auto* m1 = child<QProgressBar>(window, 101);
    auto* m3 = child<QProgressBar>(window, 103);
    QCOMPARE(m1->value(), 0);
    screen.set_total(101, 40);
    screen.set_value(101, 10);
    QCOMPARE(m1->maximum(), 40);
    QCOMPARE(m1->value(), 10);
    screen.set_total(103, 0);  // an empty table: drawn full
    QCOMPARE(m3->value(), m3->maximum());
    screen.close_progress();
    // The QPointer becomes null once the window is deleted, which shows that close_progress
    // destroyed it.
    QVERIFY(!window);

    // Confirming with 901 runs the whole rebuild, leaves no progress window and writes one
    // activity entry.
    when_shown([](QWidget* d) { click(d, 901); });
    QVERIFY(ADMN_INDX(b.env, screen).ok());
    QVERIFY(!screen.progress());
    QCOMPARE(b.log(store::kActyFile), QStringList{"JANE SMITH|Reindexed Databases"});
  }

  // With another board open on the data directory the person indexes are
  // skipped: the administrator is told what was rebuilt and what was not and
  // why; the activity log entry is written all the same.
  void rebuildSaysWhatWasSkipped() {
    test::GuiBoard b;
    QProcess other;
    // The worker process holds USER.DB open shared and prints "ready"; the test waits for that
    // line so the rebuild finds the table in use.
    other.start(TAVLEX_BIN_DIR "/board_worker",
                {QString::fromStdString(b.st.MDATAPATH), "hold-open", "USER.DB", "shared", "30"});
    QVERIFY(other.waitForReadyRead(10000));
    QVERIFY(other.readLine().startsWith("ready"));
    tavlex::gui::QtMessageBoxes boxes;
    QtRebuildScreen screen(nullptr, &boxes);
    when_shown([](QWidget* d) { click(d, 901); });
    // The next message box is answered OK automatically, and its title and text are kept for the
    // checks below.
    tavlex::gui::QtMessageBoxes::setNextAnswer(QMessageBox::Ok);
    QVERIFY(ADMN_INDX(b.env, screen).ok());
    other.kill();
    other.waitForFinished();
    const QString said = tavlex::gui::QtMessageBoxes::lastText();
    QVERIFY2(said.startsWith("Rebuilt: ACTY.NX, ERRS.NX."), qPrintable(said));
    QVERIFY2(said.contains("in use on another workstation: USER.N1 (USER.DB), USER.N2 (USER.DB)"), qPrintable(said));
    QCOMPARE(tavlex::gui::QtMessageBoxes::lastTitle(), QString("Rebuild Indexes"));
    QCOMPARE(b.log(store::kActyFile), QStringList{"JANE SMITH|Reindexed Databases"});

    // rebuild_report is checked directly: all four flags set with no errors lists every index as
    // rebuilt, in order.
    QCOMPARE(QString::fromStdString(rebuild_report({true, true, true, true, {}, {}})),
             QString("Rebuilt: USER.N1, USER.N2, ACTY.NX, ERRS.NX."));
    // A step whose write failed is not reported as skipped for being in use.
    RebuildResult failed{true, true, false, true, {}, {}};
    failed.why[2] = make_error(ErrorCode::Io, "ACTY.NX: disk full");
    const QString text = QString::fromStdString(rebuild_report(failed));
    QVERIFY2(text.contains("Not rebuilt because a write failed:\nACTY.NX: ACTY.NX: disk full"), qPrintable(text));
    QVERIFY2(!text.contains("in use"), qPrintable(text));
  }

  void theBoardRunsTheProceduresAndEachChecksTheRight() {
    test::GuiBoard b;
    shell::StatusIcon icon;
    tavlex::gui::QtMessageBoxes boxes;
    tavlex::gui::Board board(b.env, icon, boxes, [] {});
    // Registering the administration makes all six procedures available on the board.
    register_administration(board, boxes);
    using shell::Procedure;
    for (Procedure p : {Procedure::ADMN_SYST, Procedure::ADMN_TVLX, Procedure::ADMN_ACTY, Procedure::ADMN_ERRS,
                        Procedure::ADMN_INDX, Procedure::ADMN_SUMM})
      QVERIFY(board.procedures().available(p));

    b.st.user.MUSERADMN = false;  // reached without the menu: refused all the same
    tavlex::gui::QtMessageBoxes::setNextAnswer(QMessageBox::Ok);
    QVERIFY(board.procedures().run(Procedure::ADMN_SUMM).ok());
    QCOMPARE(tavlex::gui::QtMessageBoxes::lastText(), QString(kNoAdminRight));
    // No modal dialog is left open after the refusal box.
    QVERIFY(!QApplication::activeModalWidget());

    b.st.user.MUSERADMN = true;
    QString shown;
    when_shown([&](QWidget* d) {
      shown = child<QLabel>(d, 102)->text();
      click(d, 901);
    });
    QVERIFY(board.procedures().run(Procedure::ADMN_SUMM).ok());
    QCOMPARE(shown, QStringLiteral("1"));  // SYST.DB's one record
  }

  void summaryShowsPlainNumbers() {
    std::vector<TableSummary> tables = {
        {"USER.DB", 1234, 567890}, {"SYST.DB", 1, 700}, {"ACTY.DB", 0, 194}, {"ERRS.DB", std::nullopt, std::nullopt}};
    QStringList help;
    QtSummaryDialog dialog(nullptr, [&](const QString& k) { help << k; });
    when_shown([&](QWidget* d) {
      QCOMPARE(d->objectName(), QStringLiteral("A_SUMM"));
      QCOMPARE(child<QLabel>(d, 101)->text(), QStringLiteral("1234"));
      QCOMPARE(child<QLabel>(d, 201)->text(), QStringLiteral("567890"));
      QCOMPARE(child<QLabel>(d, 103)->text(), QStringLiteral("0"));
      QCOMPARE(child<QLabel>(d, 104)->text(), QStringLiteral("-"));
      // Here 902 calls help and the dialog stays open; 901 then closes it.
      click(d, 902);
      QVERIFY(d->isVisible());
      click(d, 901);
      QVERIFY(!d->isVisible());
    });
    dialog.show(tables);
    QCOMPARE(help, QStringList{"Summarize"});
  }
};

QTEST_MAIN(AdminDialogsTest)
#include "admin_dialogs_test.moc"
