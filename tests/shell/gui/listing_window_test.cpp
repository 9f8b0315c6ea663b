// The in-out listing on the offscreen platform: its window and search field,
// the model (checked by QAbstractItemModelTester), the look, the keys, the
// clicks, sort, find, the preferences dialog, the widths across an
// administration command, the meter, a second workstation's changes showing
// at the next repaint and through the live check on a board in the
// background, and the repair of index trouble met while drawing.
#include "shell/gui/listing_window.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "shell/gui/board.h"
#include "shell/gui/board_procedures.h"
#include "shell/gui/button_bar.h"
#include "shell/gui/colours.h"
#include "shell/gui/find_dialog.h"
#include "shell/gui/listing_model.h"
#include "shell/gui/listing_view.h"
#include "shell/gui/message_bar.h"
#include "shell/gui/preferences_dialog.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/gui/dialogs.h"
#include "support/test_env.h"
#include "util/gui/event_pump.h"
#include "util/text.h"

using namespace tavlex;
using namespace tavlex::gui;

namespace {

const util::Date kToday = util::Date::from_ymd(1995, 6, 5);

// An office of six people; the listing built for SMITH, an administrator.
struct Office : test::TestEnvOf<util::FakeClock, QtEventPump> {
  shell::StatusIcon icon;
  QStringList ran;
  std::unique_ptr<Board> board;

  // `update`: built with the immediate update, with an overdue person OLDEN.
  explicit Office(int sort = 1, bool update = false, std::array<int, 6> widths = shell::kDefaultColumnWidths) {
    clock.set(kToday, 9, 3);
    shell::set_column_widths(st, {widths.begin(), widths.end()});
    st.settings.MSYSTTIME = "12";
    store::SYS_INIT(st);
    st.settings.MSYSTUMTR = false;
    st.settings.MSYSTHOME = true;
    st.user.MUSERNAME = util::padr("SMITH", 64);
    st.user.MUSERADMN = true;
    st.user.MUSERSORT = sort;
    if (!store::create_missing_tables(env).ok()) qFatal("cannot create the tables");
    add("ADAMS", "I");
    add("BAKER", "O", "Lunch");
    add("SMALL", "I");
    add("SMITH", "U", "Meeting");
    add("SNOW", "I");
    add("WHITE", "I");
    if (update) {
      add("OLDEN", "O", "Overdue");
      (void)db.rlock();
      (void)db.put_d("DATEBACK", kToday.add_days(-1));
      db.unlock();
    }
    db.close_all();

    board = std::make_unique<Board>(env, icon, boxes, [] {});
    register_board_procedures(*board, boxes);
    board->listing_window()->set_fatal([this] { ran << "fatal"; });
    board->procedures().set(shell::Procedure::INOUTUSR, [this] { ran << "INOUTUSR " + current(); });
    board->procedures().set(shell::Procedure::ADMN_USER, [this] { ran << "ADMN_USER"; });
    if (!board->build(true)) qFatal("the board lacks a procedure");
    window().resize(1024, 700);
    window().show();
    window().activateWindow();
    if (!QTest::qWaitForWindowActive(&window())) qWarning("main window not active");
    board->listing().INOUTLST(update);
  }
  void add(const char* name, const char* status, const char* comment = "") {
    db.select(1);
    if (!db.used()) {
      db.use(st.data_file(store::kUserFile), store::kUserAlias);
      (void)db.ord_list_add(st.data_file(store::kUserN1File));
      (void)db.ord_list_add(st.data_file(store::kUserN2File));
    }
    db.append_blank();
    (void)store::write_user_defaults(db);
    (void)db.put_c("USERNAME", name);
    (void)db.put_c("USERSTAT", status);
    if (std::string(status) != "I") {
      (void)db.put_d("DATELEFT", kToday);
      (void)db.put_n("TIMELEFT", 109);
      (void)db.put_d("DATEBACK", kToday.add_days(1));
      (void)db.put_n("TIMEBACK", 145);
      (void)db.put_c("COMMENTS", comment);
    }
    db.unlock();
  }
  MainWindow& window() { return board->window(); }
  ListingWindow& listing() { return *board->listing_window(); }
  ListingView& view() { return *listing().view(); }
  ListingModel& model() { return *listing().model(); }
  // The name on DUSER's current record.
  QString current() {
    db.select(1);
    return db.eof() ? "<eof>" : QString::fromStdString(util::rtrim(db.get_c("USERNAME")));
  }
  QString highlighted() { return model().index(view().currentIndex().row(), 1).data().toString(); }
  QStringList names() {
    QStringList n;
    for (int r = 0; r < model().rowCount(); ++r) n << model().index(r, 1).data().toString();
    return n;
  }
  QString stored(const char* name, const char* field) {
    store::Session other;
    other.use(st.data_file(store::kUserFile), "PEEK");
    (void)other.ord_list_add(st.data_file(store::kUserN1File));
    if (!other.seek(name)) return "<none>";
    if (other.field_def(other.field_pos(field)).type == store::FieldType::Numeric)
      return QString::number(other.get_n(field));
    return QString::fromStdString(util::rtrim(other.get_c(field)));
  }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&view(), static_cast<Qt::Key>(k), m); }
};

// File-system calls made by `f` (store::io_stats).
template <class F>
std::uint64_t calls(F f) {
  const store::IoStats before = store::io_stats();
  f();
  return (store::io_stats() - before).total();
}

// A timer's tick, at once.
void fire(QTimer* timer) {
  QTimerEvent tick(timer->timerId());
  QCoreApplication::sendEvent(timer, &tick);
}

// Runs `act` inside the next modal dialog of that kind, as soon as it is up
// (the commands let pending events through before they open it).
template <class Dialog, class Act>
void in_next_dialog(Act act) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!d) return;
    poll->stop();
    poll->deleteLater();
    act(d);
  });
  poll->start();
}

}  // namespace

class ListingWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void windowSearchFieldAndTimer();
  void modelPassesTheTesterWhileTheTableChanges();
  void rowsPicturesAndLook();
  void keysSearchAndMove();
  void clicks();
  void sortTitle();
  void findDialog();
  void widthsSurviveAnAdministrationCommand();
  void preferencesDialog();
  void updateShowsTheMeter();
  void immediateUpdateAndTheActiveWindowRule();
  void anotherWorkstationsChangeShowsAtTheNextRepaint();
  void liveCheckShowsChangesOnABoardInTheBackground();
  void indexTroubleIsRepairedByTheNextUpdate();
  void tableHeldElsewhereStopsTheProgram();
  void windowFitsTheFrameAndCannotBeLost();
  void columnsFitTheirTextsAndDraggedWidthsStayExact();
  void oneHighlightedRowAlwaysInView();
  void pictureKeepsItsColourWhenHighlighted();
  void headersOfNameAndStatusSort();
};

void ListingWindowTest::windowSearchFieldAndTimer() {
  Office o;
  QMdiSubWindow* w = o.listing().window();
  QVERIFY(w);
  QCOMPARE(w->windowTitle(), QString("Sorted by Name"));
  QVERIFY(!(w->windowFlags() & Qt::WindowSystemMenuHint));
  QVERIFY(!(w->windowFlags() & Qt::WindowMinMaxButtonsHint));
  const QSize screen = o.window().screen()->size();
  const auto p = shell::listing_place(screen.width(), screen.height(), QFontMetrics(QApplication::font()).height());
  QCOMPARE(w->geometry().topLeft(), QPoint(p.left, p.top));
  QCOMPARE(w->geometry().right() + 1, p.right);

  QLineEdit* seek = o.listing().seek_field();
  QVERIFY(seek);
  QCOMPARE(seek->parentWidget(), static_cast<QWidget*>(o.window().bar()));
  QCOMPARE(seek->geometry(), QRect(504, 13, 60, 20));
  QVERIFY(seek->isReadOnly());
  QCOMPARE(seek->palette().color(QPalette::Text), from_rgb_value(128));
  QCOMPARE(seek->palette().color(QPalette::Base), from_rgb_value(12632256));
  QVERIFY(seek->font().bold());

  QVERIFY(o.listing().timer()->isActive());
  QCOMPARE(o.listing().timer()->interval(), 60000);
  QCOMPARE(o.current(), QString("SMITH"));  // opens on the signed-on person
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QVERIFY(o.view().hasFocus());
}

void ListingWindowTest::modelPassesTheTesterWhileTheTableChanges() {
  Office o(2);
  QAbstractItemModelTester tester(&o.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  QCOMPARE(o.model().columnCount(), 6);
  const QStringList headers = {" ", "User Name", "Checked Out When", "Due Back When", "Comment", "Contact"};
  for (int c = 0; c < 6; ++c) QCOMPARE(o.model().headerData(c, Qt::Horizontal).toString(), headers[c]);
  QCOMPARE(o.names(), QStringList({"BAKER", "SMITH", "ADAMS", "SMALL", "SNOW", "WHITE"}));

  store::Session other;  // another workstation: one in, one out, one new, one deleted
  QVERIFY(other.use(o.st.data_file(store::kUserFile), "DUSER"));
  QVERIFY(other.ord_list_add(o.st.data_file(store::kUserN1File)).ok());
  QVERIFY(other.ord_list_add(o.st.data_file(store::kUserN2File)).ok());
  QVERIFY(other.seek("WHITE") && other.rlock());
  (void)other.put_c("USERSTAT", "O");
  other.unlock();
  QVERIFY(other.seek("BAKER") && other.rlock());
  (void)other.put_c("USERSTAT", "I");
  other.unlock();
  QVERIFY(other.append_blank());
  (void)other.put_c("USERNAME", "ALLEN");
  (void)other.put_c("USERSTAT", "I");
  other.unlock();
  QVERIFY(o.model().sync());
  QCOMPARE(o.names(), QStringList({"WHITE", "SMITH", "ADAMS", "ALLEN", "BAKER", "SMALL", "SNOW"}));
  QCOMPARE(o.highlighted(), QString("SMITH"));  // the highlight follows its record

  QVERIFY(other.seek("SNOW") && other.rlock());
  QVERIFY(other.delete_record().ok());
  other.unlock();
  QVERIFY(other.seek("ADAMS") && other.rlock());
  QVERIFY(other.delete_record().ok());
  other.unlock();
  QVERIFY(o.model().sync());
  QCOMPARE(o.names(), QStringList({"WHITE", "SMITH", "ALLEN", "BAKER", "SMALL"}));
  QVERIFY(!o.model().sync());  // nothing changed since
}

void ListingWindowTest::rowsPicturesAndLook() {
  Office o;
  const QStringList names = o.names();
  QCOMPARE(names, QStringList({"ADAMS", "BAKER", "SMALL", "SMITH", "SNOW", "WHITE"}));
  QVERIFY(!o.model().index(1, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
  QCOMPARE(o.model().index(1, 2).data().toString(), QString("09:00 AM  06/05 Mon"));
  QCOMPARE(o.model().index(1, 3).data().toString(), QString("12:00 PM  06/06 Tue"));
  QCOMPARE(o.model().index(1, 4).data().toString(), QString("Lunch"));
  QCOMPARE(o.model().index(0, 2).data().toString(), QString());

  const QPalette pal = o.view().palette();
  QCOMPARE(pal.color(QPalette::Highlight), from_rgb_value(8421376));
  QCOMPARE(pal.color(QPalette::HighlightedText), from_rgb_value(16777215));
  QCOMPARE(pal.color(QPalette::Text), from_rgb_value(8388608));   // blue (2) on
  QCOMPARE(pal.color(QPalette::Base), from_rgb_value(16777215));  // bright white (16)
  QCOMPARE(o.view().font().pixelSize(), 12);
  QCOMPARE(o.view().horizontalHeader()->sectionSize(1), 140);
  QCOMPARE(o.view().horizontalHeader()->sectionSize(4), 170);
}

void ListingWindowTest::keysSearchAndMove() {
  Office o;
  o.key(Qt::Key_Home);
  QCOMPARE(o.current(), QString("ADAMS"));
  o.key(Qt::Key_S);
  o.key(Qt::Key_M);
  QCOMPARE(o.st.shell.CSEEK, std::string("SM"));
  QCOMPARE(o.listing().seek_field()->text(), QString("SM"));
  QCOMPARE(o.current(), QString("SMALL"));
  QCOMPARE(o.highlighted(), QString("SMALL"));
  o.key(Qt::Key_Z);
  QCOMPARE(o.listing().seek_field()->text(), QString("SM"));
  QCOMPARE(o.highlighted(), QString("SMALL"));
  o.key(Qt::Key_Down);  // a moving key moves DUSER with the highlight
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QCOMPARE(o.current(), QString("SMITH"));
  QCOMPARE(o.listing().seek_field()->text(), QString("SM"));
  o.key(Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(o.listing().seek_field()->text(), QString());
  o.key(Qt::Key_W);
  QCOMPARE(o.highlighted(), QString("WHITE"));
  o.key(Qt::Key_Space);
  QCOMPARE(o.listing().seek_field()->text(), QString());
  QCOMPARE(o.highlighted(), QString("WHITE"));
  o.key(Qt::Key_End);
  o.key(Qt::Key_PageUp);
  QCOMPARE(o.current(), QString("ADAMS"));
  // The function keys are the menu's: F5 goes to the signed-on person.
  QTest::keyClick(&o.view(), Qt::Key_F5);
  QCOMPARE(o.highlighted(), QString("SMITH"));
}

void ListingWindowTest::clicks() {
  Office o;
  const QRect row = o.view().visualRect(o.model().index(1, 1));
  QTest::mouseClick(o.view().viewport(), Qt::LeftButton, {}, row.center());
  QCOMPARE(o.current(), QString("BAKER"));
  QTest::mouseDClick(o.view().viewport(), Qt::LeftButton, {}, row.center());
  QCOMPARE(o.ran, QStringList({"INOUTUSR BAKER"}));
  QTest::mouseClick(o.view().viewport(), Qt::RightButton, {}, o.view().visualRect(o.model().index(5, 1)).center());
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QCOMPARE(o.current(), QString("SMITH"));
}

void ListingWindowTest::sortTitle() {
  Office o;
  QTest::keyClick(&o.window(), Qt::Key_F7);
  QCOMPARE(o.listing().window()->windowTitle(), QString("Sorted by Status"));
  QCOMPARE(o.st.user.MUSERSORT, 2);
  QCOMPARE(o.names(), QStringList({"BAKER", "SMITH", "ADAMS", "SMALL", "SNOW", "WHITE"}));
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QTest::keyClick(&o.window(), Qt::Key_F7);
  QCOMPARE(o.listing().window()->windowTitle(), QString("Sorted by Name"));
  QCOMPARE(o.names().first(), QString("ADAMS"));
}

void ListingWindowTest::findDialog() {
  Office o;
  in_next_dialog<FindDialog>([](FindDialog* d) {
    QTest::keyClicks(d->name_field(), "snx");
    QCOMPARE(d->name_field()->text(), QString("SNX"));  // upper case as typed
    d->name_field()->setText("smi");
    QTest::keyClick(d->name_field(), Qt::Key_Backspace);
    QTest::keyClicks(d->name_field(), "i");
    QTest::mouseClick(d->control_as<QPushButton>(901), Qt::LeftButton);
  });
  o.st.shell.CSEEK = "W";
  QTest::keyClick(&o.window(), Qt::Key_F6);
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QCOMPARE(o.listing().seek_field()->text(), QString());

  in_next_dialog<FindDialog>([](FindDialog* d) {
    QTest::keyClicks(d->name_field(), "b");
    QTest::mouseClick(d->control_as<QPushButton>(902), Qt::LeftButton);
  });
  o.window().activateWindow();  // the dialog's closing leaves no window active here
  QVERIFY(QTest::qWaitForWindowActive(&o.window()));
  QTest::keyClick(&o.window(), Qt::Key_F6);
  QCOMPARE(o.highlighted(), QString("SMITH"));

  // No name starts with the text: the next name, and the message bar says why.
  in_next_dialog<FindDialog>([](FindDialog* d) {
    QTest::keyClicks(d->name_field(), "smz");
    QTest::mouseClick(d->control_as<QPushButton>(901), Qt::LeftButton);
  });
  o.window().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&o.window()));
  QTest::keyClick(&o.window(), Qt::Key_F6);
  QCOMPARE(o.highlighted(), QString("SNOW"));
  QCOMPARE(o.window().message_bar()->text(), QString("No name starts with \"SMZ\": the listing shows the next name."));
}

void ListingWindowTest::widthsSurviveAnAdministrationCommand() {
  Office o(2);
  o.view().horizontalHeader()->resizeSection(1, 203);
  o.view().horizontalHeader()->resizeSection(5, 99);
  o.key(Qt::Key_W);
  o.window().run_command(305);
  QCOMPARE(o.ran, QStringList({"ADMN_USER"}));
  QCOMPARE(o.st.user.MUSERCOL2, 203);
  QCOMPARE(o.st.user.MUSERCOL6, 99);
  QVERIFY(o.listing().view());
  QCOMPARE(o.view().horizontalHeader()->sectionSize(1), 203);
  QCOMPARE(o.view().horizontalHeader()->sectionSize(5), 99);
  QCOMPARE(o.listing().window()->windowTitle(), QString("Sorted by Status"));
  QCOMPARE(o.listing().seek_field()->text(), QString());
  QCOMPARE(o.window().bar()->findChildren<QLineEdit*>("seekField").size(), 1);
  QVERIFY(o.listing().timer()->isActive());
  QCOMPARE(o.window().mdi()->subWindowList().size(), 1);
}

void ListingWindowTest::preferencesDialog() {
  Office o;
  o.view().horizontalHeader()->resizeSection(2, 150);
  in_next_dialog<PreferencesDialog>([](PreferencesDialog* d) {
    QCOMPARE(d->list(101)->currentText(), QString("Blue"));
    QCOMPARE(d->list(101)->count(), 16);
    QCOMPARE(d->list(104)->currentText(), QString("12"));
    QCOMPARE(d->field(203)->echoMode(), QLineEdit::Password);
    d->list(101)->setCurrentText("Bright White");
    d->list(102)->setCurrentText("Black");
    d->list(103)->setCurrentText("Times");
    d->list(104)->setCurrentText("10");
    d->list(105)->setCurrentText("Italic");
    d->field(201)->setText("At the depot");
    d->field(203)->clear();
    QTest::keyClicks(d->field(203), "abc12");
    QCOMPARE(d->field(203)->text(), QString("ABC12"));
    QTest::mouseClick(d->control_as<QPushButton>(901), Qt::LeftButton);
  });
  QTest::keyClick(&o.window(), Qt::Key_F10);
  QCOMPARE(o.st.user.MUSERCOL3, 150);  // the widths were saved first
  const QPalette pal = o.view().palette();
  QCOMPARE(pal.color(QPalette::Text), from_rgb_value(16777215));
  QCOMPARE(pal.color(QPalette::Base), from_rgb_value(0));
  QVERIFY(o.view().font().italic());
  QCOMPARE(o.view().font().pixelSize(), 10);
  QCOMPARE(o.view().font().family(), QString("Times"));
  QCOMPARE(o.stored("SMITH", "USERFORE"), QString("16"));
  QCOMPARE(o.stored("SMITH", "USERBACK"), QString("1"));
  QCOMPARE(o.stored("SMITH", "USERFONT"), QString("T"));
  QCOMPARE(o.stored("SMITH", "USERFACE"), QString("I"));
  QCOMPARE(o.stored("SMITH", "USERSIZE"), QString("10"));
  QCOMPARE(o.stored("SMITH", "USERCOMM"), QString("At the depot"));
  QCOMPARE(o.stored("SMITH", "USERCODE"), QString("ABC12"));
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QVERIFY(o.listing().timer()->isActive());
}

void ListingWindowTest::updateShowsTheMeter() {
  Office o;
  o.st.settings.MSYSTUMTR = true;
  {
    store::Session other;  // a change the live check would read
    QVERIFY(other.use(o.st.data_file(store::kUserFile), "DUSER"));
    other.go_to(6);
    QVERIFY(other.rlock());
    QVERIFY(other.put_c("COMMENTS", "Elsewhere").ok());
    other.unlock();
  }
  const std::uint64_t reads = o.listing().logic().rows().reads();
  bool seen = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    UpdateMeter* m = o.listing().meter();
    if (m && m->isVisible() && !o.window().bar()->isEnabled()) seen = true;
    if (o.listing().logic().guard().active()) {
      // A command started from the menu meanwhile waits for the walk; the
      // live check stands aside.
      o.window().run_command(107);
      fire(o.listing().live_timer());
      QCOMPARE(o.listing().logic().rows().reads(), reads);
    }
  });
  probe.start(0);
  QTest::keyClick(&o.window(), Qt::Key_F8);
  probe.stop();
  QVERIFY(seen);
  QVERIFY(!o.listing().meter());
  QVERIFY(o.window().bar()->isEnabled());
  QCOMPARE(o.st.user.MUSERSORT, 2);  // the sort ran after the walk
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QVERIFY(o.listing().logic().rows().reads() > reads);
}

void ListingWindowTest::immediateUpdateAndTheActiveWindowRule() {
  Office o(1, true);
  QCOMPARE(o.stored("OLDEN", "USERSTAT"), QString("I"));

  QWidget elsewhere;  // another window has the focus: the update does nothing
  elsewhere.show();
  elsewhere.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
  o.st.shell.NTICKS = 7;
  o.listing().logic().INOUTCTR();
  QCOMPARE(o.st.shell.NTICKS, 8);
  elsewhere.hide();
  o.window().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&o.window()));
  o.listing().logic().INOUTCTR();
  QCOMPARE(o.st.shell.NTICKS, 0);
}

// A repaint draws from the listing's copy of the rows: it reads no file, and
// looks at the table's change token at most every half second; a change made
// on another workstation shows at the first repaint after that.
void ListingWindowTest::anotherWorkstationsChangeShowsAtTheNextRepaint() {
  Office o(2);
  const QString worker = QString(TAVLEX_BIN_DIR) + "/listing_worker";
  const QString data = QString::fromStdString(o.st.MDATAPATH);
  o.view().viewport()->repaint();
  const std::uint64_t reads = o.listing().logic().rows().reads();
  QCOMPARE(calls([&] {
             for (int i = 0; i < 5; ++i) o.view().viewport()->repaint();
           }),
           std::uint64_t{0});
  o.clock.advance_ms(shell::ListingRows::kCheckIntervalMs);
  QVERIFY(calls([&] { o.view().viewport()->repaint(); }) <= 2);
  QCOMPARE(o.listing().logic().rows().reads(), reads);

  QCOMPARE(QProcess::execute(worker, {data, "checkout", "SNOW", "Site visit"}), 0);
  QCOMPARE(QProcess::execute(worker, {data, "add", "ZED"}), 0);
  o.view().viewport()->repaint();  // within the half second: as it was
  QCOMPARE(o.names().size(), 6);
  o.clock.advance_ms(shell::ListingRows::kCheckIntervalMs);
  const int painted = o.view().paints();
  o.view().viewport()->repaint();
  QVERIFY(o.view().paints() > painted);
  QCOMPARE(o.names(), QStringList({"BAKER", "SNOW", "SMITH", "ADAMS", "SMALL", "WHITE", "ZED"}));
  QCOMPARE(o.model().index(1, 4).data().toString(), QString("Site visit"));
  QCOMPARE(o.highlighted(), QString("SMITH"));
}

// Every open board checks the table every two seconds, whichever window is
// active: another workstation's change shows on a board in the background,
// the highlight and the record pointer staying where they were.
void ListingWindowTest::liveCheckShowsChangesOnABoardInTheBackground() {
  Office o(2);
  QTimer* live = o.listing().live_timer();
  QVERIFY(live && live->isActive());
  QCOMPARE(live->interval(), 2000);
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
  o.listing().INOUTTMR(false);               // as while a command holds OTIMER
  QVERIFY(calls([&] { fire(live); }) <= 2);  // nothing changed: the token only

  const QString worker = QString(TAVLEX_BIN_DIR) + "/listing_worker";
  QCOMPARE(QProcess::execute(worker, {QString::fromStdString(o.st.MDATAPATH), "checkout", "SNOW", "Site visit"}), 0);
  const int painted = o.view().paints();
  fire(live);
  QTRY_VERIFY(o.view().paints() > painted);
  QCOMPARE(QApplication::activeWindow(), &elsewhere);
  QCOMPARE(o.names(), QStringList({"BAKER", "SNOW", "SMITH", "ADAMS", "SMALL", "WHITE"}));
  QCOMPARE(o.model().index(1, 4).data().toString(), QString("Site visit"));
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QCOMPARE(o.current(), QString("SMITH"));
  QVERIFY(live->isActive());
}

// Index entries out of step with their records, met while drawing, are put
// right by the next full update, which says what it did in the message bar.
void ListingWindowTest::indexTroubleIsRepairedByTheNextUpdate() {
  Office o;
  {
    store::Session raw;  // a client that writes the record without its indexes
    QVERIFY(raw.use(o.st.data_file(store::kUserFile), "RAW"));
    raw.go_to(1);
    QVERIFY(raw.rlock());
    QVERIFY(raw.put_c("USERNAME", "YOUNG").ok());
    raw.unlock();
  }
  o.clock.advance_ms(shell::ListingRows::kCheckIntervalMs);
  o.view().viewport()->repaint();
  QVERIFY(!o.listing().logic().rows().trouble().empty());
  QTest::keyClick(&o.window(), Qt::Key_F8);
  QVERIFY2(o.window().message_bar()->text().contains("USER.N1 was out of step with USER.DB"),
           qPrintable(o.window().message_bar()->text()));
  QVERIFY(o.listing().logic().rows().trouble().empty());
  QCOMPARE(o.names(), QStringList({"BAKER", "SMALL", "SMITH", "SNOW", "WHITE", "YOUNG"}));
  QCOMPARE(o.highlighted(), QString("SMITH"));
}

void ListingWindowTest::tableHeldElsewhereStopsTheProgram() {
  Office o;
  o.window().run_command(305);  // closes and rebuilds; now with USER.DB held exclusively
  o.listing().close();
  o.db.close_all();
  store::Session holder;
  QVERIFY(holder.use(o.st.data_file(store::kUserFile), "HELD", store::OpenMode::Exclusive));
  o.listing().INOUTLST(false);
  QCOMPARE(test::stop_texts(o.boxes), QStringList({"File Access Error: USER.DB"}));
  QVERIFY(o.ran.contains("fatal"));
}

QTEST_MAIN(ListingWindowTest)
#include "listing_window_test.moc"

// The listing window fits inside the main window's client area at every size
// of the main window, grows back to its place when there is room again, and
// comes back into view when it is moved out.
void ListingWindowTest::windowFitsTheFrameAndCannotBeLost() {
  Office o;
  QMdiSubWindow* w = o.listing().window();
  QWidget* area = o.window().mdi()->viewport();
  const QRect wanted = w->geometry();
  auto inside = [&] { return area->rect().contains(w->geometry()); };
  QVERIFY(inside());

  o.window().resize(520, 330);
  QTRY_VERIFY2(inside(), qPrintable(QDebug::toString(w->geometry()) + " in " + QDebug::toString(area->rect())));
  QVERIFY(w->height() < wanted.height());
  // The rows that do not fit scroll: the last one can be reached and seen.
  o.key(Qt::Key_End);
  const QRect last = o.view().visualRect(o.model().index(o.model().rowCount() - 1, 1));
  QVERIFY(o.view().viewport()->rect().contains(last));

  o.window().resize(1024, 700);
  QTRY_COMPARE(w->geometry(), wanted);

  w->move(-500, 2000);
  QTRY_VERIFY(inside());
  QCOMPARE(w->geometry(), wanted);
}

// A column at its default width grows to its longest text at the listing's
// font, so that no text is cut; a width the person dragged stays as set and
// is stored exactly, however narrow, and a column that followed its texts
// keeps its default width in the record.
void ListingWindowTest::columnsFitTheirTextsAndDraggedWidthsStayExact() {
  {
    Office o;
    QHeaderView* header = o.view().horizontalHeader();
    const QFontMetrics fm(o.view().font());
    for (int c = 1; c < 6; ++c)
      for (int r = 0; r < o.model().rowCount(); ++r) {
        const QString text = o.model().index(r, c).data().toString();
        QVERIFY2(fm.horizontalAdvance(text) + 6 <= header->sectionSize(c), qPrintable(text));
      }
    QVERIFY(header->sectionSize(2) > 120);  // "09:00 AM  06/05 Mon" is wider than the default
    QCOMPARE(header->sectionSize(0), 20);

    // The person's comment grows longer elsewhere: the column follows.
    store::Session other;
    QVERIFY(other.use(o.st.data_file(store::kUserFile), "DUSER"));
    QVERIFY(other.ord_list_add(o.st.data_file(store::kUserN1File)).ok());
    QVERIFY(other.seek("BAKER") && other.rlock());
    (void)other.put_c("COMMENTS", "Regional sales conference in Edinburgh");
    other.unlock();
    QVERIFY(o.listing().logic().live_check());
    QTRY_VERIFY(header->sectionSize(4) >= fm.horizontalAdvance("Regional sales conference in Edinburgh") + 6);

    header->resizeSection(3, 75);  // dragged narrower
    o.board->listing().GET_COLS();
    QCOMPARE(o.st.user.MUSERCOL4, 75);
    QCOMPARE(o.st.user.MUSERCOL3, 120);  // still following its texts
    QCOMPARE(o.st.user.MUSERCOL1, 20);
  }
  Office narrow(1, false, {20, 31, 120, 9, 170, 170});
  QHeaderView* header = narrow.view().horizontalHeader();
  QCOMPARE(header->sectionSize(0), 20);
  QCOMPARE(header->sectionSize(1), 31);
  QCOMPARE(header->sectionSize(3), 9);
  narrow.board->listing().GET_COLS();
  QCOMPARE(narrow.st.user.MUSERCOL1, 20);
  QCOMPARE(narrow.st.user.MUSERCOL2, 31);
  QCOMPARE(narrow.st.user.MUSERCOL4, 9);
}

// While the table has rows exactly one row is highlighted and in view: a
// click below the last row or a Ctrl+click does not take the highlight away,
// and scrolling takes it along to the rows in view (the table with it).
void ListingWindowTest::oneHighlightedRowAlwaysInView() {
  Office o;
  auto selected_rows = [&] { return o.view().selectionModel()->selectedRows().size(); };
  QCOMPARE(o.highlighted(), QString("SMITH"));
  QCOMPARE(selected_rows(), 1);
  const QRect last = o.view().visualRect(o.model().index(o.model().rowCount() - 1, 1));
  QTest::mouseClick(o.view().viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 30));
  QCOMPARE(selected_rows(), 1);
  QCOMPARE(o.highlighted(), QString("SMITH"));
  const QRect smith = o.view().visualRect(o.view().currentIndex());
  QTest::mouseClick(o.view().viewport(), Qt::LeftButton, Qt::ControlModifier, smith.center());
  QCOMPARE(selected_rows(), 1);
  QCOMPARE(o.current(), QString("SMITH"));

  // Enough people to scroll.
  for (int i = 0; i < 60; ++i) o.add(qPrintable(QString("TEMP %1").arg(i, 2, 10, QChar('0'))), "I");
  o.db.select(1);
  o.listing().restabilise();
  o.key(Qt::Key_Home);
  QCOMPARE(o.current(), QString("ADAMS"));
  QScrollBar* bar = o.view().verticalScrollBar();
  QVERIFY(bar->maximum() > 0);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const int row = o.view().currentIndex().row();
  QVERIFY(row > 0);
  const QRect shown = o.view().visualRect(o.view().currentIndex());
  QVERIFY(o.view().viewport()->rect().contains(shown));
  QCOMPARE(o.current(), o.highlighted());
  QCOMPARE(selected_rows(), 1);
}

// The status picture keeps its colour on the highlighted row.
void ListingWindowTest::pictureKeepsItsColourWhenHighlighted() {
  Office o;
  o.key(Qt::Key_Home);  // ADAMS, in: green, highlighted; SMALL below is green too
  QCOMPARE(o.highlighted(), QString("ADAMS"));
  const QImage shot = o.view().viewport()->grab().toImage();
  const QPoint adams = o.view().visualRect(o.model().index(0, 0)).center();
  const QPoint small = o.view().visualRect(o.model().index(2, 0)).center();
  const qreal ratio = shot.devicePixelRatio();
  // Inside the circle (its anti-aliased rim aside), its light spot included:
  // the same pixels on both rows.
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      if (dx * dx + dy * dy > 16) continue;
      const QPoint d(dx, dy);
      QCOMPARE(shot.pixelColor((adams + d) * ratio), shot.pixelColor((small + d) * ratio));
    }
  QVERIFY(shot.pixelColor(adams * ratio) != from_rgb_value(8421376));  // the picture, not the highlight
}

// Clicking the "User Name" header sorts by name, the status column's header by
// status, as F7 does; the other headers do nothing.
void ListingWindowTest::headersOfNameAndStatusSort() {
  Office o;
  QHeaderView* header = o.view().horizontalHeader();
  auto click_header = [&](int c) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2));
  };
  click_header(1);
  QCOMPARE(o.st.user.MUSERSORT, 1);
  click_header(0);
  QCOMPARE(o.st.user.MUSERSORT, 2);
  QCOMPARE(o.listing().window()->windowTitle(), QString("Sorted by Status"));
  QCOMPARE(o.highlighted(), QString("SMITH"));
  click_header(0);
  click_header(4);
  QCOMPARE(o.st.user.MUSERSORT, 2);
  click_header(1);
  QCOMPARE(o.st.user.MUSERSORT, 1);
  QCOMPARE(o.names().first(), QString("ADAMS"));
}
