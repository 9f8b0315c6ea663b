// The three status dialogs driven as a person would, on the offscreen platform.
#include "status/gui/status_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "support/gui/dialogs.h"
#include "util/convert.h"
#include "util/gui/resource_library.h"

using namespace tavlex;
using namespace tavlex::status;
using util::Date;

namespace {

using test::child;
using test::click;
using test::when_shown;

// Selects and deletes the whole text, then types key by key from the start, so the field's input
// handling sees each character.
void retype(QWidget* dialog, int id, const QString& text) {
  auto* e = child<QLineEdit>(dialog, id);
  QVERIFY(e);
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  e->setCursorPosition(0);
  QTest::keyClicks(e, text);
}

// An ADAMS request from 12/30/26 to 01/02/27, with times in the given clock's form: 09:00 AM and
// 05:30 PM for "12", 09:00 and 17:30 otherwise.
TypedRequest typed_request(const util::SlotTable& table, const std::string& clock) {
  TypedRequest r;
  r.title = "ADAMS";
  r.clock = clock;
  r.today = Date::from_ymd(2026, 12, 30);
  r.MSHOW = &table;
  r.values = {Date::from_ymd(2026, 12, 30),
              clock == "12" ? "09:00 AM" : "09:00",
              Date::from_ymd(2027, 1, 2),
              clock == "12" ? "05:30 PM" : "17:30",
              "Holiday",
              "Beach"};
  return r;
}

}  // namespace

class StatusDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { tavlex::gui::init_resources(); }

  // In the code dialog, 903 is help (key "F2"), 901 OK and 902 Cancel. The text comes back
  // untrimmed, and Cancel gives nullopt whatever was typed.
  void codeDialogHidesTheCode() {
    QStringList help;
    status::gui::QtStatusDialogs d(nullptr, [&](const QString& k) { help << k; });
    when_shown([&](QWidget* w) {
      auto* e = child<QLineEdit>(w, 101);
      QVERIFY(e);
      QCOMPARE(e->echoMode(), QLineEdit::Password);
      click(w, 903);
      QCOMPARE(help, QStringList{"F2"});
      // Focus returns to the code field after help.
      QTRY_COMPARE(QApplication::focusWidget(), e);
      QTest::keyClicks(e, "Secret ");
      click(w, 901);
    });
    QCOMPARE(d.private_code(), std::optional<std::string>("Secret "));
    when_shown([&](QWidget* w) {
      QTest::keyClicks(child<QLineEdit>(w, 101), "Secret");
      click(w, 902);
    });
    QCOMPARE(d.private_code(), std::nullopt);
  }

  void pickDialogSelectsAndBindsTheLists() {
    const util::SlotTable table = util::build_slot_table("12");
    ListRequest r;
    r.title = "BAKER";
    r.left_dates = date_list(Date::from_ymd(2026, 12, 30), util::DateFormat::American);
    r.back_dates = date_list(Date::from_ymd(2027, 1, 1), util::DateFormat::American);
    r.MSHOW = &table;
    r.today = Date::from_ymd(2026, 12, 30);
    // The lower-case date left still matches row 4. "not a slot" matches none of the 288 times.
    r.values = {"12/30/26 wed", "09:00 AM", "01/01/27 Fri", "not a slot", "Holiday", "Beach"};
    QStringList help;
    status::gui::QtStatusDialogs d(nullptr, [&](const QString& k) { help << k; });
    when_shown([&](QWidget* w) {
      QCOMPARE(w->windowTitle(), QString("BAKER"));
      auto* left = child<QListWidget>(w, 101);
      auto* back_time = child<QListWidget>(w, 202);
      QVERIFY(left && back_time);
      QCOMPARE(left->count(), 90);
      // 288 times, one for every 5 minutes of a day.
      QCOMPARE(back_time->count(), 288);
      QCOMPARE(left->currentRow(), 4);  // case and blanks do not matter
      // 09:00 AM is row 108: 108 five-minute steps after midnight.
      QCOMPARE(child<QListWidget>(w, 102)->currentRow(), 108);
      QCOMPARE(back_time->currentRow(), -1);  // nothing equals it
      // Passing through a list chooses nothing.
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w));
      // Focus moves through the back-time list without choosing a row, so its value stays "not a
      // slot".
      back_time->setFocus();
      QTRY_VERIFY(back_time->hasFocus());
      child<QListWidget>(w, 201)->setFocus();
      // A later due-back date and a comment typed over the default.
      child<QListWidget>(w, 201)->setCurrentRow(9);
      auto* comment = child<QLineEdit>(w, 301);
      QCOMPARE(comment->text(), QString("Holiday"));
      comment->setText("Dentist");
      // 905 asks for the same help key as the code dialog.
      click(w, 905);
      QCOMPARE(help, QStringList{"F2"});
      // 903 is Check Out.
      click(w, 903);
    });
    const ListAnswer a = d.pick(r);
    QCOMPARE(int(a.choice), int(Choice::Out));
    QCOMPARE(a.values.date_left, std::string("12/30/26 wed"));  // left as it was
    QCOMPARE(a.values.date_back, std::string("01/06/27 Wed"));
    QCOMPARE(a.values.time_back, std::string("not a slot"));
    QCOMPARE(a.values.comment, std::string("Dentist"));
    QCOMPARE(a.values.contact, std::string("Beach"));

    // Closed another way: no change.
    when_shown([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QCOMPARE(int(d.pick(r).choice), int(Choice::NoChange));
    // 901 is Check In, 902 Unavailable and 904 No Change.
    for (int id : {901, 902, 904}) {
      when_shown([id](QWidget* w) { click(w, id); });
      QCOMPARE(int(d.pick(r).choice), int(id == 901 ? Choice::In : id == 902 ? Choice::Unavailable : Choice::NoChange));
    }
  }

  void typedDialogRefusesAnImpossibleDate() {
    const util::SlotTable table = util::build_slot_table("12");
    status::gui::QtStatusDialogs d(nullptr, {});
    when_shown([&](QWidget* w) {
      auto* left = child<QLineEdit>(w, 101);
      // In the typed dialog, dates show without a weekday and times in the 12-hour form.
      QCOMPARE(left->text(), QString("12/30/26"));
      QCOMPARE(child<QLineEdit>(w, 202)->text(), QString("05:30 PM"));
      // February 30 does not exist. Check Out leaves the dialog open, focus on the field, its
      // tooltip naming mm/dd/yy and the message label shown.
      retype(w, 201, "02/30/27");
      click(w, 903);
      QVERIFY(w->isVisible());
      auto* back = child<QLineEdit>(w, 201);
      QTRY_COMPARE(QApplication::focusWidget(), back);
      QVERIFY(back->toolTip().contains("mm/dd/yy"));
      auto* message = w->findChild<QLabel*>("message");
      QVERIFY(message && message->isVisible());
      retype(w, 201, "01/05/27");
      // Leaving a bad field with the keyboard is refused as well.
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w));
      // Month 13 fails in American order, and Tab keeps focus in the field.
      retype(w, 101, "13/01/26");
      QTest::keyClick(left, Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(left));
      QVERIFY(!left->toolTip().isEmpty());
      // A valid date lets Tab move on and clears the tooltip.
      retype(w, 101, "12/31/26");
      QTest::keyClick(left, Qt::Key_Tab);
      QTRY_VERIFY(QApplication::focusWidget() != left);
      QVERIFY(left->toolTip().isEmpty());
      click(w, 903);
      QVERIFY(!w->isVisible());
    });
    const TypedAnswer a = d.typed(typed_request(table, "12"));
    QCOMPARE(int(a.choice), int(Choice::Out));
    // The dates come from the two retyped fields; the untouched fields keep their request values.
    QVERIFY(a.values.date_back == Date::from_ymd(2027, 1, 5));
    QVERIFY(a.values.date_left == Date::from_ymd(2026, 12, 31));
    QCOMPARE(a.values.time_left, std::string("09:00 AM"));
    QCOMPARE(a.values.comment, std::string("Holiday"));
  }

  void typedDialogAcceptsOnlySlotTimes_data() {
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // On the 12-hour clock, 12:30 AM is refused but 00:30 am is accepted. 12:30 PM and 01:00 PM
    // pass, 13:00 PM fails, 09:07 lies off the 5-minute slots, and a time without AM or PM is
    // refused.
    QTest::newRow("12:30 AM") << "12"
                              << "1230AM" << false;
    QTest::newRow("00:30 AM") << "12"
                              << "0030am" << true;
    QTest::newRow("12:30 PM") << "12"
                              << "1230PM" << true;
    QTest::newRow("01:00 PM") << "12"
                              << "0100PM" << true;
    QTest::newRow("13:00 PM") << "12"
                              << "1300PM" << false;
    QTest::newRow("09:07 AM") << "12"
                              << "0907AM" << false;
    QTest::newRow("no AM/PM") << "12"
                              << "0900" << false;
    // On the 24-hour clock 23:55 is accepted, while 24:00 and the three-digit 102 are refused.
    QTest::newRow("23:55") << "24"
                           << "2355" << true;
    QTest::newRow("24:00") << "24"
                           << "2400" << false;
    QTest::newRow("10:2") << "24"
                          << "102" << false;
  }
  void typedDialogAcceptsOnlySlotTimes() {
    QFETCH(QString, clock);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    const util::SlotTable table = util::build_slot_table(clock.toStdString());
    status::gui::QtStatusDialogs d(nullptr, {});
    bool stayed = false;
    when_shown([&](QWidget* w) {
      // Field 102 is the time left. Unavailable (902) closes the dialog only when that time is a
      // slot.
      retype(w, 102, typed);
      click(w, 902);
      stayed = w->isVisible();
      if (stayed) {
        auto* field = child<QLineEdit>(w, 102);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QVERIFY(!field->toolTip().isEmpty());
        click(w, 904);  // no change closes whatever the fields hold
        QVERIFY(!w->isVisible());
      }
    });
    const TypedAnswer a = d.typed(typed_request(table, clock.toStdString()));
    QCOMPARE(!stayed, accepted);
    QCOMPARE(int(a.choice), int(accepted ? Choice::Unavailable : Choice::NoChange));
    // An accepted time maps to a slot above 0.
    if (accepted) QCOMPARE(util::slot_of_text(a.values.time_left, table) > 0, true);
  }

  // Enter after typing a comment presses the button the person most likely
  // wants: "Check Out" for a person who is in, "Check In" for one who is out
  // or unavailable. The comment typed goes with it.
  void enterPressesTheLikelyButton_data() {
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("out");
    QTest::addColumn<int>("choice");
    QTest::newRow("pick lists, in") << false << false << int(Choice::Out);
    QTest::newRow("pick lists, out") << false << true << int(Choice::In);
    QTest::newRow("typed, in") << true << false << int(Choice::Out);
    QTest::newRow("typed, out") << true << true << int(Choice::In);
  }
  void enterPressesTheLikelyButton() {
    QFETCH(bool, typed);
    QFETCH(bool, out);
    QFETCH(int, choice);
    const util::SlotTable table = util::build_slot_table("12");
    status::gui::QtStatusDialogs d(nullptr, {});
    // Return in the comment field closes the dialog with the button that suits the request's out
    // flag.
    when_shown([](QWidget* w) {
      auto* comment = child<QLineEdit>(w, 301);
      comment->setFocus();
      comment->selectAll();
      QTest::keyClicks(comment, "Dentist");
      QTest::keyClick(comment, Qt::Key_Return);
      QVERIFY(!w->isVisible());
    });
    if (typed) {
      TypedRequest r = typed_request(table, "12");
      r.out = out;
      const TypedAnswer a = d.typed(r);
      QCOMPARE(int(a.choice), choice);
      QCOMPARE(a.values.comment, std::string("Dentist"));
    } else {
      ListRequest r;
      r.left_dates = date_list(Date::from_ymd(2026, 12, 30), util::DateFormat::American);
      r.back_dates = r.left_dates;
      r.MSHOW = &table;
      r.today = Date::from_ymd(2026, 12, 30);
      r.values = {"12/30/26 Wed", "09:00 AM", "12/30/26 Wed", "11:00 AM", "Holiday", ""};
      r.out = out;
      const ListAnswer a = d.pick(r);
      QCOMPARE(int(a.choice), choice);
      QCOMPARE(a.values.comment, std::string("Dentist"));
    }
  }

  // Due back before the time left would be checked in at the next update
  // without a word: both dialogs refuse to write it and say why; the same
  // moment is accepted, and checking in ignores the times.
  void dueBackBeforeLeftIsRefused() {
    const util::SlotTable table = util::build_slot_table("12");
    status::gui::QtStatusDialogs d(nullptr, {});
    ListRequest r;
    r.title = "BAKER";
    r.left_dates = date_list(Date::from_ymd(2026, 12, 30), util::DateFormat::American);
    r.back_dates = r.left_dates;
    r.MSHOW = &table;
    r.today = Date::from_ymd(2026, 12, 30);
    // Back at 08:55 AM on the same day as the 09:00 AM left.
    r.values = {"12/30/26 Wed", "09:00 AM", "12/30/26 Wed", "08:55 AM", "", ""};
    when_shown([](QWidget* w) {
      auto* message = w->findChild<QLabel*>("message");
      // Check Out and Unavailable are both refused, with the message naming the time left.
      for (int id : {903, 902}) {
        click(w, id);
        QVERIFY(w->isVisible());
        QVERIFY(message->isVisible());
        QVERIFY2(message->text().contains("earlier than the time left (12/30/26 09:00 AM)"),
                 qPrintable(message->text()));
      }
      child<QListWidget>(w, 202)->setCurrentRow(108);  // 09:00 AM: the same moment
      click(w, 903);
      QVERIFY(!w->isVisible());
    });
    const ListAnswer a = d.pick(r);
    QCOMPARE(int(a.choice), int(Choice::Out));
    QCOMPARE(a.values.time_back, std::string("09:00 AM"));

    when_shown([](QWidget* w) {
      // 12/29/26 is the day before the left date 12/30/26. Check Out refuses and focus returns to
      // the back date.
      retype(w, 201, "12/29/26");
      click(w, 903);
      QVERIFY(w->isVisible());
      QVERIFY(w->findChild<QLabel*>("message")->text().contains("earlier"));
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child<QLineEdit>(w, 201)));
      // Check In is accepted with the same dates, since the times do not matter for it.
      click(w, 901);
      QVERIFY(!w->isVisible());
    });
    QCOMPARE(int(d.typed(typed_request(table, "12")).choice), int(Choice::In));
  }

  void typedDialogHelpAndTitle() {
    const util::SlotTable table = util::build_slot_table("24");
    QStringList help;
    status::gui::QtStatusDialogs d(nullptr, [&](const QString& k) { help << k; });
    when_shown([&](QWidget* w) {
      QCOMPARE(w->windowTitle(), QString("ADAMS"));
      // On the 24-hour clock the time left shows as 09:00.
      QCOMPARE(child<QLineEdit>(w, 102)->text(), QString("09:00"));
      // Help here asks for key F3, and focus then returns to the first field.
      click(w, 905);
      QCOMPARE(help, QStringList{"F3"});
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child<QLineEdit>(w, 101)));
      click(w, 901);
    });
    QCOMPARE(int(d.typed(typed_request(table, "24")).choice), int(Choice::In));
  }
};

QTEST_MAIN(StatusDialogsTest)
#include "status_dialogs_test.moc"
