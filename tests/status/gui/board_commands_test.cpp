// F2, F3 and F4 on the board as the program registers them, on the offscreen
// platform: the dialog, the record, the listing's row in status order, the
// status icon and the timer.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "shell/gui/board.h"
#include "shell/gui/board_procedures.h"
#include "shell/gui/listing_model.h"
#include "shell/gui/listing_view.h"
#include "store/dbcheck.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/gui/dialogs.h"
#include "support/test_env.h"
#include "util/gui/event_pump.h"
#include "util/gui/resource_library.h"
#include "util/text.h"

using namespace tavlex;
using namespace tavlex::gui;

namespace {

using test::when_shown;

// Builds a fresh table with ADAMS, BAKER and SMITH all in, signs on as SMITH and sorts by status.
// It then shows the board at 1024x700 with its listing loaded.
struct Office : test::TestEnvOf<util::FakeClock, QtEventPump> {
  shell::StatusIcon icon;
  std::unique_ptr<Board> board;

  Office() {
    clock.set(util::Date::from_ymd(2026, 6, 5), 9, 3);
    st.settings.MSYSTTIME = "12";
    store::SYS_INIT(st);
    st.settings.MSYSTUMTR = false;
    st.user.MUSERNAME = util::padr("SMITH", 64);
    st.user.MUSERSORT = 2;  // by status
    if (!store::create_missing_tables(env).ok()) qFatal("cannot create the tables");
    db.select(1);
    db.use(st.data_file(store::kUserFile), store::kUserAlias);
    (void)db.ord_list_add(st.data_file(store::kUserN1File));
    (void)db.ord_list_add(st.data_file(store::kUserN2File));
    // Each person gets the defaults first, then a name and status I.
    for (const char* name : {"ADAMS", "BAKER", "SMITH"}) {
      db.append_blank();
      (void)store::write_user_defaults(db);
      (void)db.put_c("USERNAME", name);
      (void)db.put_c("USERSTAT", "I");
      db.unlock();
    }
    // The setup session's tables are closed before the board is built.
    db.close_all();
    board = std::make_unique<Board>(env, icon, boxes, [] {});
    register_board_procedures(*board, boxes);
    if (!board->build(true)) qFatal("the board lacks a procedure");
    board->window().resize(1024, 700);
    board->window().show();
    board->listing().INOUTLST(false);
  }
  ListingModel& model() { return *board->listing_window()->model(); }
  ListingView& view() { return *board->listing_window()->view(); }
  QStringList names() {
    QStringList n;
    // Column 1 holds the name.
    for (int r = 0; r < model().rowCount(); ++r) n << model().index(r, 1).data().toString().trimmed();
    return n;
  }
  QString highlighted() { return model().index(view().currentIndex().row(), 1).data().toString().trimmed(); }
  // Reads through a separate session, so it shows what is on file rather than the board's own
  // view.
  std::string status_of(const char* name) {
    store::Session other;
    other.use(st.data_file(store::kUserFile), "PEEK");
    (void)other.ord_list_add(st.data_file(store::kUserN1File));
    return other.seek(name) ? util::trim(other.get_c("USERSTAT")) : "<none>";
  }
};

}  // namespace

class BoardCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { tavlex::gui::init_resources(); }

  void checkOutFromTheListDialogMovesTheRow() {
    Office o;
    QCOMPARE(o.names(), (QStringList{"ADAMS", "BAKER", "SMITH"}));
    o.db.select(1);
    // Seeking needs name order 1. Switching back to order 2 keeps the record while the listing
    // follows status order.
    o.db.set_order(1);
    QVERIFY(o.db.seek("BAKER"));
    o.db.set_order(2);
    QString title;
    bool timer_stopped = false;
    // When the dialog appears, notes its title and whether the listing timer is stopped, then
    // presses Check Out (id903).
    when_shown([&](QWidget* w) {
      title = w->windowTitle();
      timer_stopped = !o.board->listing_window()->timer()->isActive();
      QTest::mouseClick(w->findChild<QPushButton*>("id903"), Qt::LeftButton);
    });
    QVERIFY(shell::run_command(o.board->shell(), shell::kCheckInOut).ok());
    QCOMPARE(title, QString("BAKER"));
    QVERIFY(timer_stopped);
    QVERIFY(o.board->listing_window()->timer()->isActive());
    QCOMPARE(o.status_of("BAKER"), std::string("O"));
    QCOMPARE(o.names(), (QStringList{"BAKER", "ADAMS", "SMITH"}));  // out comes first
    QCOMPARE(o.highlighted(), QString("BAKER"));
    // BAKER is not the signed-on person, so the icon keeps its plain name.
    QCOMPARE(o.icon.name(), std::string("LOGO"));  // somebody else's status
  }

  void typedDialogAndQuickToggleOfTheSignedOnPerson() {
    Office o;
    o.db.select(1);
    when_shown([](QWidget* w) {
      QTest::mouseClick(w->findChild<QPushButton*>("id902"), Qt::LeftButton);  // unavailable
    });
    o.db.set_order(1);
    QVERIFY(o.db.seek("SMITH"));
    o.db.set_order(2);
    // The typed dialog on SMITH, the signed-on person, sets status U and icon LOGO_U.
    QVERIFY(shell::run_command(o.board->shell(), shell::kCheckInOutTyped).ok());
    QCOMPARE(o.status_of("SMITH"), std::string("U"));
    QCOMPARE(o.icon.name(), std::string("LOGO_U"));
    QCOMPARE(o.highlighted(), QString("SMITH"));

    // F4 from elsewhere in the listing: unavailable becomes out.
    o.db.set_order(1);
    QVERIFY(o.db.seek("ADAMS"));
    o.db.set_order(2);
    // U toggles to O. SMITH moves to the top of the status order, and the highlight follows.
    QVERIFY(shell::run_command(o.board->shell(), shell::kToggleOwn).ok());
    QCOMPARE(o.status_of("SMITH"), std::string("O"));
    QCOMPARE(o.icon.name(), std::string("LOGO_O"));
    QCOMPARE(o.names().first(), QString("SMITH"));
    QCOMPARE(o.highlighted(), QString("SMITH"));
    QVERIFY(shell::run_command(o.board->shell(), shell::kToggleOwn).ok());
    QCOMPARE(o.status_of("SMITH"), std::string("I"));
    QCOMPARE(o.icon.name(), std::string("LOGO_I"));
  }
};

QTEST_MAIN(BoardCommandsTest)
#include "board_commands_test.moc"
