// The main window on the offscreen platform: the two menus, the keys, the
// button bar, the message bar, the status icon, the version box, the help and
// the two ways of leaving.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "shell/gui/about_dialog.h"
#include "shell/gui/board.h"
#include "shell/gui/board_procedures.h"
#include "shell/gui/button_bar.h"
#include "shell/gui/colours.h"
#include "shell/gui/help_window.h"
#include "shell/gui/message_bar.h"
#include "support/workstation.h"
#include "util/gui/event_pump.h"
#include "util/gui/message_boxes.h"

using namespace tavlex;
using namespace tavlex::gui;

namespace {

struct FakeListing : shell::Listing, status::ListingControls {
  QStringList calls;
  void INOUTLST(bool update) override { calls << (update ? "INOUTLST(true)" : "INOUTLST(false)"); }
  void INOUTTMR(bool run) override { calls << (run ? "timer on" : "timer off"); }
  void GET_COLS() override { calls << "GET_COLS"; }
  void discard_timer() override { calls << "discard timer"; }
  void redraw_seek() override { calls << "redraw seek"; }
  void close() override { calls << "close listing"; }
  void focus() override { calls << "focus"; }
};

// A board for one person on a fresh data directory, built as the program
// builds it, every procedure recording its name.
struct Fixture {
  QTemporaryDir dir;
  test::WorkstationOf<util::SystemClock, QtEventPump> ws{dir.path().toStdString()};
  ProgramState& st = ws.st;
  shell::StatusIcon icon;
  QtMessageBoxes boxes;
  FakeListing listing;
  QStringList ran;
  std::unique_ptr<Board> board;

  explicit Fixture(bool admin, const std::string& status = "I", bool read_only = false) {
    st.user.MUSERADMN = admin;
    st.read_only = read_only;
    st.user.MUSERNAME = "JANE SMITH";
    st.settings.MSYSTNAME = "Harbour Street Office        ";
    st.shell.CMYSTAT = status;
    icon.update(status);
    board = std::make_unique<Board>(ws.env, icon, boxes, [this] { ran << "close all tables"; });
    for (int p = static_cast<int>(shell::Procedure::INOUTUSR); p <= static_cast<int>(shell::Procedure::ADMN_SUMM); ++p)
      board->procedures().set(static_cast<shell::Procedure>(p),
                              [this, p] { ran << shell::procedure_name(static_cast<shell::Procedure>(p)); });
    board->set_listing(listing, listing);
    QVERIFY(board->build(shell::status_icon_name(status).has_value()).ok());
    window().resize(1024, 700);
    window().show();
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
  }
  MainWindow& window() { return board->window(); }
  QList<QAction*> items() {
    QList<QAction*> found;
    for (QAction* a : window().menuBar()->findChildren<QAction*>())
      if (a->data().isValid()) found << a;
    return found;
  }
  QSet<int> item_numbers() {
    QSet<int> n;
    for (QAction* a : items()) n << a->data().toInt();
    return n;
  }
};

QSet<int> range(int from, int to) {
  QSet<int> r;
  for (int i = from; i <= to; ++i) r << i;
  return r;
}

const QSet<int> kEveryone = range(102, 110) + QSet<int>{201, 401, 402, 501};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void frameTitleBackgroundAndMessageBar() {
    Fixture f(false);
    QCOMPARE(f.window().windowTitle(), QString("Tavlex"));
    QCOMPARE(f.window().mdi()->background().style(), Qt::TexturePattern);
    // The resting text is the installation's name without trailing blanks, centred.
    QCOMPARE(f.window().message_bar()->text(), QString("Harbour Street Office"));
    QCOMPARE(f.window().message_bar()->findChild<QLabel*>("messageText")->alignment(), Qt::AlignCenter);
  }

  void aBoardThatCanOnlyBeReadSaysSoInTheMessageBar() {
    Fixture g(false, "I", true);
    QVERIFY(g.window().message_bar()->text().startsWith("Harbour Street Office"));
    QVERIFY(g.window().message_bar()->text().contains("read only"));
  }

  void administratorGetsMenuAWithAdministration() {
    Fixture f(true);
    QCOMPARE(f.window().menuBar()->objectName(), QString("MENU_A"));
    QCOMPARE(f.item_numbers(), kEveryone + range(301, 308));
    // A highlighted item's message shows in the message bar, as a menu shows it.
    f.window().findChild<QAction*>("item303")->showStatusText(f.window().menuBar());
    QCOMPARE(f.window().message_bar()->text(), QString("Review the Tavlex Activity Log"));
    // Every item carries its message; administration has no key.
    for (QAction* a : f.items()) {
      int item = a->data().toInt();
      QCOMPARE(a->statusTip().toStdString(), shell::find_command(item)->message);
      if (item >= 301 && item <= 308) QVERIFY(a->shortcut().isEmpty());
    }
    // The administration frame around the procedure, started from the menu.
    f.window().findChild<QAction*>("item305")->trigger();
    QCOMPARE(f.listing.calls,
             QStringList({"discard timer", "redraw seek", "GET_COLS", "close listing", "INOUTLST(false)"}));
    QCOMPARE(f.ran, QStringList({"close all tables", "ADMN_USER"}));
  }

  void personWithoutRightsHasNoWayToAdministration() {
    Fixture f(false);
    QCOMPARE(f.window().menuBar()->objectName(), QString("MENU_U"));
    QCOMPARE(f.item_numbers(), kEveryone);
    // No key: press every function key (Esc last, it leaves) with the focus in the window.
    for (int k = 0; k < 10; ++k) QTest::keyClick(f.window().mdi(), Qt::Key(Qt::Key_F1 + k));
    tavlex::gui::close_help();
    // No button: the bar has exactly the eleven buttons of the table.
    QList<QToolButton*> buttons = f.window().bar()->findChildren<QToolButton*>(QRegularExpression("^button"));
    QCOMPARE(buttons.size(), 11);
    for (QToolButton* b : buttons) QVERIFY(!b->objectName().startsWith("button3"));
    // Not even by a command sent straight to the window.
    for (int item = 301; item <= 308; ++item) f.window().run_command(item);
    for (const QString& r : f.ran) QVERIFY2(!r.startsWith("ADMN_"), qPrintable(r));
  }

  // F1 to F10 and Esc run their items from wherever the focus is inside the window.
  void keysActFromAnywhereInTheWindow() {
    Fixture f(true);
    f.listing.INOUTLST(true);
    auto* focus = new QLabel("listing", f.window().mdi());
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->show();
    focus->setFocus();
    struct Key {
      Qt::Key key;
      const char* ran;
    };
    for (Key k : {Key{Qt::Key_F2, "INOUTUSR"}, Key{Qt::Key_F3, "INOUTMAN"}, Key{Qt::Key_F4, "INOUTQIK"},
                  Key{Qt::Key_F5, "INOUTHME"}, Key{Qt::Key_F6, "INOUTFND"}, Key{Qt::Key_F7, "INOUTSRT"},
                  Key{Qt::Key_F8, "INOUTUPD"}, Key{Qt::Key_F9, "MAINPRINT"}, Key{Qt::Key_F10, "USER_DISP"}}) {
      f.ran.clear();
      QTest::keyClick(focus, k.key);
      QCOMPARE(f.ran, QStringList({k.ran}));
    }
    f.ran.clear();
    QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);  // the roll-call
    QCOMPARE(f.ran, QStringList({"ROLLCALL"}));
    // With Shift the keys are not the accelerators.
    f.ran.clear();
    QTest::keyClick(focus, Qt::Key_F2, Qt::ShiftModifier);
    QVERIFY(f.ran.isEmpty());

    QTest::keyClick(focus, Qt::Key_F1);
    HelpWindow* help = f.window().findChild<HelpWindow*>();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->current_page(), QString("index.html"));
    close_help();

    // Esc is Exit: the column widths are kept, the listing and the window close.
    QSignalSpy closed(&f.window(), &MainWindow::closed);
    f.listing.calls.clear();
    QTest::keyClick(focus, Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(f.listing.calls, QStringList({"GET_COLS", "close listing"}));
    QVERIFY(!f.window().isVisible());
  }

  // Esc dismisses what is open before it exits: an open pull-down, the menu
  // bar's keyboard mode, a search text. Only an Esc with nothing to dismiss
  // leaves.
  void escapeDismissesFirstAndExitsLast() {
    Fixture f(false);
    QSignalSpy closed(&f.window(), &MainWindow::closed);
    QWidget* focus = f.window().mdi();
    focus->setFocus();

    f.st.shell.CSEEK = "SM";
    QTest::keyClick(focus, Qt::Key_Escape);
    QCOMPARE(closed.count(), 0);
    QVERIFY(f.st.shell.CSEEK.empty());
    QVERIFY(f.listing.calls.contains("redraw seek"));

    QMenu* first = f.window().menuBar()->actions().at(0)->menu();
    first->popup(f.window().mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(closed.count(), 0);

    QTest::keyClick(focus, Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
  }

  void closeBoxSkipsKeepingTheColumnWidths() {
    Fixture f(false);
    QSignalSpy closed(&f.window(), &MainWindow::closed);
    f.window().close();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(f.listing.calls, QStringList({"close listing"}));
  }

  void buttonBarLayoutPointerAndMessages() {
    Fixture f(false);
    ButtonBar* bar = f.window().bar();
    QCOMPARE(bar->cursor().shape(), Qt::BitmapCursor);  // the hand
    const int order[] = {401, 102, 103, 104, 105, 106, 107, 108, 109, 201, 501};
    int last_right = -1;
    for (int i = 0; i < 11; ++i) {
      auto* b = bar->findChild<QToolButton*>(QString("button%1").arg(order[i]));
      QVERIFY(b);
      QCOMPARE(b->size(), QSize(42, 45));
      QVERIFY(b->autoRaise());
      // Left to right, touching within a group, a gap before F2 and before Esc.
      int gap = b->x() - last_right - 1;
      if (i > 0) QCOMPARE(gap > 0, order[i] == 102 || order[i] == 501);
      last_right = b->geometry().right();
    }
    QVERIFY(last_right < 504);  // clear of the search field

    // The message shows while the pointer rests on a button, and goes after.
    auto* esc = bar->findChild<QToolButton*>("button501");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(esc, &enter);
    QCOMPARE(f.window().message_bar()->text(), QString("Exit the Tavlex In-Out Tracking System"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(esc, &leave);
    QCOMPARE(f.window().message_bar()->text(), QString("Harbour Street Office"));

    // The tool tip names the action and its key.
    QCOMPARE(esc->toolTip(), QString("Exit the Tavlex In-Out Tracking System (Esc)"));
    QCOMPARE(bar->findChild<QToolButton*>("button102")->toolTip(),
             QString("Check-In or Check-Out the Highlighted User (F2)"));

    // Pressing a button runs its item.
    bar->findChild<QToolButton*>("button104")->click();
    QCOMPARE(f.ran, QStringList({"INOUTQIK"}));
  }

  // A new installation name from System Setup is the message bar's resting
  // text as soon as the command ends.
  void messageBarFollowsTheInstallationName() {
    Fixture f(true);
    f.board->procedures().set(shell::Procedure::ADMN_SYST, [&f] { f.st.settings.MSYSTNAME = "Quay Side Office   "; });
    f.window().run_command(301);
    QCOMPARE(f.window().message_bar()->text(), QString("Quay Side Office"));
  }

  void statusIconFollowsTheOwnStatus() {
    Fixture f(false, "O");
    QCOMPARE(f.window().icon_name(), QString("LOGO_O"));
    QLabel* control = f.window().bar()->status_control();
    QVERIFY(control);
    QCOMPARE(control->geometry(), QRect(576, 7, 32, 32));
    QVERIFY2(control->toolTip().startsWith("JANE SMITH is out"), qPrintable(control->toolTip()));
    f.icon.update("U");
    QCOMPARE(f.window().icon_name(), QString("LOGO_U"));
    QCOMPARE(control->property("iconName").toString(), QString("LOGO_U"));
    QVERIFY(control->toolTip().startsWith("JANE SMITH is unavailable"));

    Fixture unknown(false, "?");
    QCOMPARE(unknown.window().icon_name(), QString("LOGO"));
    QVERIFY(!unknown.window().bar()->status_control());
  }

  void versionBoxShowsTextsInItsColours() {
    Fixture f(false);
    f.st.MDATAPATH = "/srv/inout";
    QStringList seen;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
      QVERIFY(box);
      for (int id : {101, 201, 206, 207, 208}) seen << box->control_as<QLabel>(id)->text();
      auto* version = box->control_as<QLabel>(201);
      QCOMPARE(version->palette().color(QPalette::WindowText), QColor(128, 0, 0));
      QCOMPARE(version->palette().color(QPalette::Window), QColor(192, 192, 192));
      QCOMPARE(box->control_as<QLabel>(101)->palette().color(QPalette::WindowText), QColor(0, 0, 128));
      box->control_as<QAbstractButton>(901)->click();
    });
    f.window().findChild<QAction*>("item402")->trigger();
    QCOMPARE(seen.size(), 5);
    QCOMPARE(seen.mid(0, 4),
             QStringList({"Tavlex Network In-Out Tracking System", "1.30 dated 06/06/95", "JANE SMITH", "/srv/inout"}));
    QVERIFY(QRegularExpression(R"(^\d+% \(System\)   \d+% \(GDI\)   \d+% \(User\)$)").match(seen[4]).hasMatch());
    QCOMPARE(f.listing.calls, QStringList({"timer off", "redraw seek", "focus", "timer on"}));
  }

  // The program's own registration leaves no procedure out; a board short of
  // one is not built at all (the program then ends before its window shows),
  // and says which are missing.
  void everyProcedureIsRegisteredOrTheBoardIsNotBuilt() {
    QTemporaryDir dir;
    test::WorkstationOf<util::SystemClock, QtEventPump> ws(dir.path().toStdString());
    shell::StatusIcon icon;
    QtMessageBoxes boxes;
    Board full(ws.env, icon, boxes, {});
    register_board_procedures(full, boxes);
    QVERIFY(full.procedures().complete().ok());

    Board partial(ws.env, icon, boxes, {});  // only the listing's own
    const Status built = partial.build(true);
    QVERIFY(!built.ok());
    QCOMPARE(QString::fromStdString(built.error().message),
             QString("no procedure registered for INOUTUSR, INOUTMAN, INOUTQIK, MAINPRINT, ROLLCALL, ADMN_SYST, "
                     "ADMN_TVLX, ADMN_ACTY, ADMN_ERRS, ADMN_USER, ADMN_UIMP, ADMN_INDX, ADMN_SUMM"));
    QVERIFY(!partial.window().menuBar()->findChild<QAction*>("item102"));
  }

  void fifthPullDownListsTheDocumentWindows() {
    Fixture f(false);
    auto* doc = f.window().mdi()->addSubWindow(new QLabel("x"));
    doc->setWindowTitle("Sorted by Name");
    doc->show();
    QMenu* fifth = f.window().menuBar()->actions().at(4)->menu();
    QCOMPARE(fifth->objectName(), QString("windowMenu"));
    emit fifth->aboutToShow();
    QCOMPARE(fifth->actions().first()->text(), QString("&1 Sorted by Name"));
  }

  // The help opened from a dialog's Help button can be used while the dialog
  // waits (a window the dialog blocks takes no keys: Esc would not close it),
  // is wholly on the screen, and Esc closes it.
  void helpFromADialogIsUsableWhileTheDialogWaits() {
    Fixture f(false);
    f.window().move(-300, -200);  // a main window partly off the screen
    QDialog dialog(&f.window());
    dialog.setModal(true);
    bool checked = false;
    QTimer::singleShot(0, [&] {
      auto done = qScopeGuard([&] { dialog.reject(); });
      HelpWindow* help = open_help("F2", &f.window());
      QApplication::processEvents();
      QVERIFY(QApplication::activeModalWidget() == &dialog);
      QVERIFY2(help->screen()->availableGeometry().contains(help->frameGeometry()),
               qPrintable(QDebug::toString(help->frameGeometry())));
      QCOMPARE(help->current_page(), QString("f2.html"));
      auto* search = help->findChild<QLineEdit*>("helpSearch");
      search->setFocus();
      QTest::keyClick(search, Qt::Key_Escape);
      QVERIFY(!help->isVisible());
      checked = true;
    });
    dialog.exec();
    QVERIFY(checked);
    // The dialog is gone; the help stays with the main window.
    HelpWindow* again = open_help("F6", &f.window());
    QCOMPARE(again->parentWidget(), static_cast<QWidget*>(&f.window()));
    close_help();
  }

  void helpHasAPageForEveryKeywordAndASearch() {
    for (const char* keyword : {"F2", "F3", "F6", "F10", "User Log", "Import User Names", "System Setup",
                                "In-Out Setup", "Activity Log", "Error Log", "Summarize", "Printing"}) {
      QString page = help_page(keyword);
      QVERIFY2(page != "index.html" && QFile::exists(":/help/" + page), keyword);
    }
    HelpWindow* help = open_help("Summarize");
    QCOMPARE(help->current_page(), QString("summarize.html"));
    // Every title of the contents shows whole, without scrolling sideways.
    QVERIFY(QTest::qWaitForWindowExposed(help));
    auto* contents = help->findChild<QListWidget*>("helpContents");
    QVERIFY(contents->sizeHintForColumn(0) <= contents->viewport()->width());
    QVERIFY(help->findChild<QTextBrowser*>()->toPlainText().contains("Database Summary"));
    help->search("private code");
    QStringList pages = help->listed_pages();
    QVERIFY(pages.contains("f10.html") && pages.contains("f2.html"));
    QVERIFY(!pages.contains("summarize.html"));
    close_help();
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
