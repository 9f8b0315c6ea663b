// The three status commands over a real board, with fake dialogs, a fake
// listing window and a fake clock; another workstation is a real process.
#include "status/check_inout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "shell/listing_fixture.h"
#include "status/due_back.h"
#include "store/file.h"
#include "store/logs.h"
#include "store/people.h"
#include "support/process.h"

namespace tavlex::test {
namespace {

using status::Choice;
using util::Date;

// Records every request the command makes and answers from code_answer and the two callbacks. A
// test can then script the person's choice and also inspect what the dialogs were offered.
struct FakeDialogs final : status::StatusDialogs {
  // Returned as is by private_code. nullopt plays a code dialog that was closed without an answer,
  // and the command treats that as a refusal.
  std::optional<std::string> code_answer;
  // Counts calls, so a test can prove whether the code was asked. Tests reset it by hand between
  // cases.
  int code_asked = 0;
  std::vector<status::ListRequest> picks;
  std::vector<status::TypedRequest> typeds;
  // Each answer starts from what the dialog was given.
  std::function<status::ListAnswer(const status::ListRequest&)> on_pick = [](const status::ListRequest& r) {
    return status::ListAnswer{Choice::NoChange, r.values};
  };
  std::function<status::TypedAnswer(const status::TypedRequest&)> on_typed = [](const status::TypedRequest& r) {
    return status::TypedAnswer{Choice::NoChange, r.values};
  };

  std::optional<std::string> private_code() override {
    ++code_asked;
    return code_answer;
  }
  status::ListAnswer pick(const status::ListRequest& r) override {
    picks.push_back(r);
    return on_pick(r);
  }
  status::TypedAnswer typed(const status::TypedRequest& r) override {
    typeds.push_back(r);
    return on_typed(r);
  }
};

// Builds an answer callback that presses one button and hands back the request's values unchanged.
// The record then gets the proposed dates, slots and texts.
std::function<status::ListAnswer(const status::ListRequest&)> press(Choice c) {
  return [c](const status::ListRequest& r) { return status::ListAnswer{c, r.values}; };
}

// Runs the command against a board with ADAMS, BAKER and TEST PERSON. The helpers read and write
// single fields directly, bypassing the command.
class CheckInOutTest : public ::testing::Test, public ListingBoard {
 protected:
  FakeDialogs dialogs;
  FakeMessageBoxes boxes;
  // Declared after dialogs and boxes, so both exist before cmd is built from them. b and screen
  // come from the base class, which is constructed first.
  status::CheckInOut cmd{b.env, screen, dialogs, boxes};

  void SetUp() override {
    // 9:03 on Friday 5 June 2026. With the default two-hour increment this gives the proposals
    // seen below: left 06/05 09:00 (slot 109), back 11:00 AM.
    b.clock.set(Date::from_ymd(2026, 6, 5), 9, 3);
    // BAKER is the one person stored as out: from 06/04 slot 100 (08:15 AM) to 06/08 slot 120
    // (09:55 AM), as the typed-dialog test reads them back.
    add({Person("ADAMS"),
         Person("BAKER", "O", Date::from_ymd(2026, 6, 4), 100, Date::from_ymd(2026, 6, 8), 120, "Holiday", "Beach"),
         Person("TEST PERSON")});
    open();
  }
  void go(const std::string& name) {
    // Work area 1 in order 1 is where seek takes a person's name.
    b.db.select(1);
    b.db.set_order(1);
    ASSERT_TRUE(b.db.seek(name));
  }
  // Writes one character field under a record lock and releases it, so the command under test
  // finds the record free.
  void set(const std::string& name, const char* f, const std::string& v) {
    go(name);
    ASSERT_TRUE(b.db.rlock());
    ASSERT_TRUE(b.db.put_c(f, v).ok());
    b.db.unlock();
  }
  // Status, both dates and slots, comment and contact of a person, as on file.
  std::string entry(const std::string& name) {
    // Trimming makes an empty date read as "" and an empty slot as "0", so a checked-in person
    // reads "I  0  0 [|]".
    auto f = [&](const char* n) { return util::trim(field(name, n)); };
    return f("USERSTAT") + " " + f("DATELEFT") + " " + f("TIMELEFT") + " " + f("DATEBACK") + " " + f("TIMEBACK") +
           " [" + f("COMMENTS") + "|" + f("CONTACTS") + "]";
  }
};

// due_back_clock adds incr hours to h:m and reports the day carry. For example, 14:05 + 18 h =
// 08:05 one day later, and 22:30 + 1.5 h = 00:00 the next day. A zero increment keeps the exact
// minute (10:23).
TEST(DueBack, ProposedClockTimeCarriesPastMidnight) {
  struct Case {
    int h, m;
    double incr;
    int hour, minute, days;
  } cases[] = {
      {23, 17, 2, 1, 17, 1},   {10, 20, 0.75, 11, 5, 0}, {10, 23, 0, 10, 23, 0}, {8, 0, 24, 8, 0, 1},
      {23, 50, 0.25, 0, 5, 1}, {23, 40, 0.5, 0, 10, 1},  {14, 5, 18, 8, 5, 1},   {22, 30, 1.5, 0, 0, 1},
  };
  for (const Case& c : cases) {
    const status::ClockTime t = status::due_back_clock(c.h, c.m, c.incr);
    EXPECT_EQ(t.hour, c.hour) << c.h << ":" << c.m << " +" << c.incr;
    EXPECT_EQ(t.minute, c.minute) << c.h << ":" << c.m << " +" << c.incr;
    EXPECT_EQ(t.days_later, c.days) << c.h << ":" << c.m << " +" << c.incr;
  }
}

TEST(DateList, NinetyTextsAroundTheDateWithWeekdays) {
  // The list holds four days before the date, the date itself at index 4, and 85 days after.
  // 12/10/97 minus 4 is 12/06/97; 85 days on reaches 03/05/98 (21 days to Dec 31, then 31, 28 and
  // 5).
  const auto list = status::date_list(Date::from_ymd(1997, 12, 10), util::DateFormat::American);
  ASSERT_EQ(list.size(), 90u);
  EXPECT_EQ(list[4], "12/10/97 Wed");
  EXPECT_EQ(list[0], "12/06/97 Sat");
  EXPECT_EQ(list[89], "03/05/98 Thu");
  EXPECT_EQ(status::date_list_text(Date::from_ymd(2026, 12, 12), util::DateFormat::German), "12.12.26 Sat");
  // Read back across the century in the two-digit-year window.
  EXPECT_EQ(status::date_of_text("01/03/00 Mon", util::DateFormat::American, Date::from_ymd(1999, 12, 30)),
            Date::from_ymd(2000, 1, 3));
}

TEST(DueBack, NotBeforeTheTimeLeft) {
  const util::SlotTable show = util::build_slot_table("24");
  const Date d5 = Date::from_ymd(1995, 6, 5), d6 = Date::from_ymd(1995, 6, 6);
  struct Case {
    Date back;
    const char* time;
    bool refused;
  } cases[] = {{d5, "11:00", false}, {d5, "09:00", false},  // the same moment
               {d5, "08:55", true},  {Date::from_ymd(1995, 6, 4), "23:55", true},
               {d6, "00:00", false}, {Date{}, "08:00", false}};  // an empty date is the dialog's own check
  // Each case leaves at 05/06/95 09:00, day first in British order. The same moment or later
  // passes, including 00:00 the next day; 08:55 or the evening before is refused.
  for (const Case& c : cases) {
    // The time left is padded with blanks, and the check must still read it as 09:00.
    const status::Absence a{d5, "09:00   ", c.back, c.time, "", ""};
    const std::string why = status::due_back_problem(a, show, util::DateFormat::British);
    EXPECT_EQ(!why.empty(), c.refused) << c.time;
    if (c.refused) {
      EXPECT_EQ(why, "Due back is earlier than the time left (05/06/95 09:00): choose a later due-back date or time.");
    }
  }
}

// 23:17 plus two hours is 01:17 on Saturday. The proposed back date moves to 06/06, and both times
// show as 5-minute slots: 11:15 PM and 01:15 AM.
TEST_F(CheckInOutTest, ProposedValuesAtNightCarryToTomorrow) {
  b.clock.set(Date::from_ymd(2026, 6, 5), 23, 17);  // clock "12", MSYSTINCR 2
  go("ADAMS");
  dialogs.on_pick = press(Choice::Out);
  cmd.INOUTUSR();
  ASSERT_EQ(dialogs.picks.size(), 1u);
  const status::ListRequest& r = dialogs.picks[0];
  EXPECT_EQ(r.title, "ADAMS");
  EXPECT_EQ(r.values, (status::ListValues{"06/05/26 Fri", "11:15 PM", "06/06/26 Sat", "01:15 AM", "Default Comment",
                                          "Default Contact"}));
  // Index 4 in both date lists is the proposed date itself.
  EXPECT_EQ(r.left_dates[4], "06/05/26 Fri");
  EXPECT_EQ(r.back_dates[4], "06/06/26 Sat");
  // Slot 280 is 23:15 and slot 16 is 01:15, from (23*60+15)/5+1 = 280 and (60+15)/5+1 = 16. The
  // same numbering gives 09:00 as slot 109.
  EXPECT_EQ(entry("ADAMS"), "O 20260605 280 20260606 16 [Default Comment|Default Contact]");
  EXPECT_EQ(activity(), std::vector<std::string>{"Checked Out ADAMS"});
  // The comment written to the activity file is the one the dialog returned.
  EXPECT_EQ(log(store::kActyFile, "COMMENTS"), std::vector<std::string>{"Default Comment"});
}

TEST_F(CheckInOutTest, DueBackInJanuaryIsStoredInTheNextYear) {
  // At 16:00 plus two hours, the proposed back date stays 12/30 at index 4, so index 10 is
  // 01/05/27.
  b.clock.set(Date::from_ymd(2026, 12, 30), 16, 0);
  go("ADAMS");
  dialogs.on_pick = [](const status::ListRequest& r) {
    status::ListAnswer a{Choice::Out, r.values};
    a.values.date_back = r.back_dates[10];  // six days after the proposed date
    return a;
  };
  cmd.INOUTUSR();
  EXPECT_EQ(dialogs.picks[0].back_dates[10], "01/05/27 Tue");
  EXPECT_EQ(field("ADAMS", "DATELEFT"), "20261230");
  EXPECT_EQ(field("ADAMS", "DATEBACK"), "20270105");

  // The quick toggle on New Year's Eve late at night.
  b.clock.set(Date::from_ymd(2026, 12, 31), 23, 17);
  b.st.settings.MSYSTINCR = 2;
  // 23:17 plus two hours carries into 2027. The quick toggle acts on the signed-on person, TEST
  // PERSON, not on the selected ADAMS.
  cmd.INOUTQIK(b.st.user.MUSERNAME);
  EXPECT_EQ(entry("TEST PERSON"), "O 20261231 280 20270101 16 [Default Comment|Default Contact]");
}

// Every button from every status, through both dialogs.
TEST_F(CheckInOutTest, TransitionsByTheDialogs) {
  // What entry gives after a check-in: empty dates, zero slots, and an empty comment and contact.
  const std::string cleared = "  0  0 [|]";
  struct Case {
    const char* from;
    Choice choice;
    const char* written;  // empty: unchanged
    const char* logged;
  } cases[] = {
      {"I", Choice::In, "I", "Checked In ADAMS"},           {"O", Choice::In, "I", "Checked In ADAMS"},
      {"U", Choice::In, "I", "Checked In ADAMS"},           {"I", Choice::Out, "O", "Checked Out ADAMS"},
      {"U", Choice::Out, "O", "Checked Out ADAMS"},         {"O", Choice::Unavailable, "U", "Checked Out ADAMS"},
      {"I", Choice::Unavailable, "U", "Checked Out ADAMS"}, {"O", Choice::NoChange, "", ""},
  };
  // 09:00 and 11:00 on 06/05 are stored as slots 109 and 133, twenty-four 5-minute steps apart.
  const std::string absence = " 20260605 109 20260605 133 [Lunch|Cafe]";
  // The same cases run through the pick dialog (INOUTUSR) and the typed dialog (INOUTMAN).
  for (bool typed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(typed ? "INOUTMAN " : "INOUTUSR ") + c.from + " " + status::choice_status(c.choice));
      set("ADAMS", "USERSTAT", c.from);
      const std::string before = entry("ADAMS");
      const auto acty_before = activity().size();
      // The dialogs are told whether the person is away: Enter then checks in.
      const bool away = std::string(c.from) != "I";
      dialogs.on_pick = [&](const status::ListRequest& r) {
        EXPECT_EQ(r.out, away);
        EXPECT_EQ(r.today, b.clock.today());
        return status::ListAnswer{c.choice, {"06/05/26 Fri", "09:00 AM", "06/05/26 Fri", "11:00 AM", "Lunch", "Cafe"}};
      };
      dialogs.on_typed = [&](const status::TypedRequest& r) {
        EXPECT_EQ(r.out, away);
        return status::TypedAnswer{
            c.choice,
            {Date::from_ymd(2026, 6, 5), "09:00 AM", Date::from_ymd(2026, 6, 5), "11:00 AM", "Lunch", "Cafe"}};
      };
      go("ADAMS");
      typed ? cmd.INOUTMAN() : cmd.INOUTUSR();
      const std::string w = c.written;
      // NoChange leaves both the entry and the activity log as they were.
      if (w.empty()) {
        EXPECT_EQ(entry("ADAMS"), before);
        EXPECT_EQ(activity().size(), acty_before);
        continue;
      }
      // Checking in clears the absence. Out and Unavailable both store it, and both log "Checked
      // Out".
      EXPECT_EQ(entry("ADAMS"), w == "I" ? "I" + cleared : w + absence);
      ASSERT_EQ(activity().size(), acty_before + 1);
      EXPECT_EQ(activity().back(), c.logged);
      // A check-in logs an empty comment.
      EXPECT_EQ(log(store::kActyFile, "COMMENTS").back(), w == "I" ? "" : "Lunch");
    }
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(CheckInOutTest, QuickToggle) {
  struct Case {
    const char* from;
    const char* to;
    const char* logged;
  } cases[] = {{"O", "I", "Checked In TEST PERSON"},
               {"I", "O", "Checked Out TEST PERSON"},
               {"U", "O", "Checked Out TEST PERSON"},
               {"X", "O", "Checked Out TEST PERSON"}};
  // A quarter hour: 09:03 + 0.25 h gives back 09:15, slot 112, three steps after 09:00 at 109.
  b.st.settings.MSYSTINCR = 0.25;
  // Any status other than O, including the unknown X, toggles to O; only O toggles to I.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    set("TEST PERSON", "USERSTAT", c.from);
    go("ADAMS");  // the listing stands elsewhere
    screen.calls.clear();
    cmd.INOUTQIK(b.st.user.MUSERNAME);
    EXPECT_EQ(entry("TEST PERSON"), std::string(c.to) == "I"
                                        ? "I  0  0 [|]"
                                        : "O 20260605 109 20260605 112 [Default Comment|Default Contact]");
    EXPECT_EQ(activity().back(), c.logged);
    EXPECT_EQ(current(), "TEST PERSON");  // the listing moves to the person
    EXPECT_EQ(b.st.shell.CMYSTAT, c.to);
    // The refresh timer is stopped first and restarted last, around the redraw, the icon and the
    // focus.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"timer off", "redraw seek", "status icon", "restabilise", "focus",
                                                      "timer on"}));
  }
  // The quick toggle opens no dialog at all, not even the code dialog.
  EXPECT_EQ(dialogs.code_asked + dialogs.picks.size() + dialogs.typeds.size(), 0u);
}

TEST_F(CheckInOutTest, QuickToggleForAnUnknownNameStaysPut) {
  go("BAKER");
  cmd.INOUTQIK("TEST");  // a prefix of TEST PERSON, not a person
  // The name must match a whole person, so the listing and every record stay as they were.
  EXPECT_EQ(current(), "BAKER");
  EXPECT_EQ(field("TEST PERSON", "USERSTAT"), "I");
  EXPECT_TRUE(activity().empty());
}

TEST_F(CheckInOutTest, StartsFromTheRecordOfAnAbsentPerson) {
  go("BAKER");
  cmd.INOUTMAN();
  ASSERT_EQ(dialogs.typeds.size(), 1u);
  // The typed dialog gets the record's own absence: slots 100 and 120 shown as 08:15 AM and 09:55
  // AM on the 12-hour clock.
  const status::TypedRequest& r = dialogs.typeds[0];
  EXPECT_EQ(r.values, (status::Absence{Date::from_ymd(2026, 6, 4), "08:15 AM", Date::from_ymd(2026, 6, 8), "09:55 AM",
                                       "Holiday", "Beach"}));
  EXPECT_EQ(r.clock, "12");
  EXPECT_EQ(r.today, Date::from_ymd(2026, 6, 5));

  // A record from another client with no date and no slot: proposed values there.
  go("BAKER");
  ASSERT_TRUE(b.db.rlock());
  ASSERT_TRUE(b.db.put_d("DATELEFT", Date{}).ok());
  ASSERT_TRUE(b.db.put_n("TIMEBACK", 0).ok());
  b.db.unlock();
  go("BAKER");
  // Only the missing parts are proposed. The date left becomes today, and the time back becomes
  // 09:03 + 2 h shown as 11:00 AM, while the stored back date 06/08 is kept.
  cmd.INOUTUSR();
  EXPECT_EQ(dialogs.picks.at(0).values.date_left, "06/05/26 Fri");
  EXPECT_EQ(dialogs.picks.at(0).values.time_back, "11:00 AM");
  EXPECT_EQ(dialogs.picks.at(0).values.date_back, "06/08/26 Mon");
}

TEST_F(CheckInOutTest, TypedTimeOutsideTheSlotsIsStoredAsZero) {
  go("ADAMS");
  dialogs.on_typed = [](const status::TypedRequest& r) {
    status::TypedAnswer a{Choice::Out, r.values};
    // 25:00 matches no slot, so 0 is stored. The time left taken from the proposal still stores as
    // 109.
    a.values.time_back = "25:00";
    return a;
  };
  cmd.INOUTMAN();
  EXPECT_EQ(field("ADAMS", "TIMEBACK"), "0");
  EXPECT_EQ(field("ADAMS", "TIMELEFT"), "109");
}

TEST_F(CheckInOutTest, WhoMayChangeWhom) {
  set("ADAMS", "USERCODE", "Secret");
  set("TEST PERSON", "USERCODE", "Mine");
  struct Case {
    const char* who;
    bool alter;
    std::optional<std::string> typed;
    bool asked;
    bool changed;
  } cases[] = {
      {"TEST PERSON", false, std::nullopt, false, true},  // one's own record
      {"ADAMS", true, std::nullopt, false, true},         // alter rights
      {"BAKER", false, std::nullopt, false, true},        // no code
      {"ADAMS", false, " secret   ", true, true},         // lower case, blanks around
      {"ADAMS", false, "secrets", true, false},          {"ADAMS", false, "", true, false},
      {"ADAMS", false, std::nullopt, true, false},  // refused
  };
  // The code is asked only when all three hold: another person is changed, MUSERALTA is off, and
  // the record has a code. It is compared ignoring case and outer blanks, so " secret   " matches
  // "Secret". "secrets", an empty answer or a closed dialog stop the change before the pick
  // dialog.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " typed " + c.typed.value_or("<refused>"));
    set(c.who, "USERSTAT", "I");
    b.st.user.MUSERALTA = c.alter;
    dialogs.code_asked = 0;
    dialogs.picks.clear();
    dialogs.code_answer = c.typed;
    dialogs.on_pick = press(Choice::Out);
    screen.calls.clear();
    go(c.who);
    cmd.INOUTUSR();
    EXPECT_EQ(dialogs.code_asked, c.asked ? 1 : 0);
    EXPECT_EQ(dialogs.picks.size(), c.changed ? 1u : 0u);
    EXPECT_EQ(field(c.who, "USERSTAT"), c.changed ? "O" : "I");
    // The periodic refresh runs again on every way out.
    EXPECT_EQ(screen.calls.back(), "timer on");
    EXPECT_EQ(screen.calls.front(), "timer off");
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(CheckInOutTest, IconFollowsOnlyTheSignedOnPerson) {
  // ADAMS is not the signed-on person, so CMYSTAT and the status icon stay untouched.
  dialogs.on_pick = press(Choice::Unavailable);
  go("ADAMS");
  cmd.INOUTUSR();
  EXPECT_EQ(b.st.shell.CMYSTAT, "I");
  EXPECT_EQ(std::count(screen.calls.begin(), screen.calls.end(), "status icon"), 0);

  go("TEST PERSON");
  cmd.INOUTUSR();
  EXPECT_EQ(b.st.shell.CMYSTAT, "U");
  EXPECT_EQ(std::count(screen.calls.begin(), screen.calls.end(), "status icon"), 1);
  // In status order the row moved to the unavailable group; the listing
  // re-synchronised and still stands on it.
  EXPECT_EQ(current(), "TEST PERSON");

  // No change still refreshes the icon from the record.
  dialogs.on_pick = press(Choice::NoChange);
  // A value that is no status, so only a fresh read of the record can restore U.
  b.st.shell.CMYSTAT = "?";
  go("TEST PERSON");
  cmd.INOUTUSR();
  EXPECT_EQ(b.st.shell.CMYSTAT, "U");
}

TEST_F(CheckInOutTest, RecordHeldByAnotherWorkstation) {
  // Alter rights keep the code dialog out of the way.
  b.st.user.MUSERALTA = true;
  // A separate process holds ADAMS's record lock; waiting for "ready" ensures the lock is taken
  // before the command tries.
  Process other(bin_path("board_worker"), {b.dir.str(), "hold-record", "ADAMS", "60"});
  ASSERT_TRUE(other.wait_for_line("ready"));
  dialogs.on_pick = press(Choice::Out);
  go("ADAMS");
  cmd.INOUTUSR();
  // After the retries the change is dropped and one access error is logged.
  EXPECT_EQ(field("ADAMS", "USERSTAT"), "I");
  EXPECT_EQ(errors(), std::vector<std::string>{"Record Access Error: USER.DB"});
  EXPECT_GE(b.clock.slept_ms(), 5000);  // the retries waited

  dialogs.on_typed = [](const status::TypedRequest& r) { return status::TypedAnswer{Choice::In, r.values}; };
  go("ADAMS");
  cmd.INOUTMAN();
  // The typed dialog meets the same lock and logs a second error.
  EXPECT_EQ(errors().size(), 2u);

  Process own(bin_path("board_worker"), {b.dir.str(), "hold-record", "TEST PERSON", "60"});
  ASSERT_TRUE(own.wait_for_line("ready"));
  // With TEST PERSON's own record held, the quick toggle gives up silently and still restarts the
  // timer.
  cmd.INOUTQIK(b.st.user.MUSERNAME);
  EXPECT_EQ(field("TEST PERSON", "USERSTAT"), "I");
  EXPECT_EQ(errors().size(), 2u);  // the quick toggle logs nothing
  EXPECT_TRUE(activity().empty());
  EXPECT_EQ(screen.calls.back(), "timer on");
}

// A full disk: whichever write of the change fails, the person stays as they
// were, nothing claims the change, and the person at the board is told why.
TEST_F(CheckInOutTest, AChangeThatCannotBeWrittenIsShownAndNotLogged) {
  dialogs.on_pick = press(Choice::Out);
  for (std::uint64_t n : {1, 2, 3, 4}) {  // the stamp, the record, the header and the page of USER.N2
    boxes.shown.clear();
    go("ADAMS");
    // The nth write fails with ENOSPC. The fault is cleared before the checks read the record
    // back.
    store::set_fault(store::FaultPlan{store::FaultOp::Write, n, ENOSPC});
    cmd.INOUTUSR();
    store::set_fault(std::nullopt);
    EXPECT_EQ(field("ADAMS", "USERSTAT"), "I") << "write " << n;
    EXPECT_TRUE(activity().empty()) << "write " << n;
    ASSERT_EQ(boxes.shown.size(), 1u) << "write " << n;
    EXPECT_EQ(boxes.shown[0].kind, "stop");
    // The stop box names the USER file and the cause.
    EXPECT_NE(boxes.shown[0].text.find("USER."), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("disk full"), std::string::npos) << boxes.shown[0].text;
  }
  // One error for each failed write.
  EXPECT_EQ(errors().size(), 4u);
  EXPECT_EQ(screen.calls.back(), "timer on");
}

// The signed-on person deleted on another workstation since signing on: the
// commands that act on their own record say so, and change nothing.
TEST_F(CheckInOutTest, TheOwnRecordDeletedElsewhereIsSaidWhenThePersonActs) {
  {
    // A separate session plays another workstation. It blanks the name and deletes TEST PERSON
    // under its own lock, then closes when the block ends.
    store::Session other;
    ASSERT_TRUE(other.use(b.path(store::kUserFile), "OTHER"));
    ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN1File)).ok());
    ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN2File)).ok());
    ASSERT_TRUE(other.seek(store::person_key("TEST PERSON")));
    ASSERT_TRUE(other.rlock());
    ASSERT_TRUE(other.put_c("USERNAME", "").ok());
    ASSERT_TRUE(other.delete_record().ok());
    other.unlock();
  }
  const std::string gone = store::person_gone_text(b.st.user.MUSERNAME);
  EXPECT_NE(gone.find("TEST PERSON"), std::string::npos);
  cmd.INOUTQIK(b.st.user.MUSERNAME);  // F4
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "stop");
  EXPECT_EQ(boxes.shown[0].text, gone);
  screen.preferences_answer = shell::Preferences{"Black", "White", "Arial", "12", "Bold", "Away", "Desk", ""};
  // F10's preferences path meets the same missing record and tells the same text through the
  // screen.
  logic.USER_DISP();  // F10
  ASSERT_FALSE(screen.told.empty());
  EXPECT_EQ(screen.told.back(), gone);
  EXPECT_TRUE(activity().empty());
  EXPECT_EQ(field("ADAMS", "USERSTAT"), "I");
}

// A board that can only be read here (no write permission, or a read-only
// share), as an ordinary person sees it: the listing works, and every change
// is refused at once with the reason, before any dialog and without waiting
// for a lock that is never given.
TEST_F(CheckInOutTest, ABoardThatCanOnlyBeReadRefusesEveryChangeAtOnce) {
  set("ADAMS", "USERSTAT", "X");  // to be repaired by the next update, which cannot
  // The tables are closed before the directory becomes read-only, so the child reopens them
  // read-only.
  b.db.close_all();
  make_read_only(b.dir.str());
  // As that person, in a process of its own.
  const auto reader = [&] {
    // A privileged process could still write to the directory. Exit code 3 marks a failure to drop
    // privileges.
    if (!become_unprivileged()) _exit(3);
    open();
    EXPECT_TRUE(b.db.read_only());
    const std::string refusal = store::read_only_text(store::kUserFile);
    // Three commands give three refusal boxes, and none opens a dialog.
    cmd.INOUTQIK(b.st.user.MUSERNAME);
    go("BAKER");
    cmd.INOUTUSR();
    cmd.INOUTMAN();
    EXPECT_TRUE(dialogs.picks.empty() && dialogs.typeds.empty());
    EXPECT_EQ(boxes.shown.size(), 3u);
    for (const auto& box : boxes.shown) EXPECT_EQ(box.text, refusal);
    screen.preferences_answer = shell::Preferences{"Black", "White", "Arial", "12", "Bold", "Away", "Desk", ""};
    logic.USER_DISP();
    EXPECT_EQ(screen.told, std::vector<std::string>{refusal});
    // The periodic update refuses too, without sleeping, so ADAMS keeps its X.
    logic.INOUTUPD();
    EXPECT_EQ(b.clock.slept_ms(), 0) << "no lock was waited for";
    EXPECT_EQ(field("ADAMS", "USERSTAT"), "X");
    EXPECT_EQ(field("TEST PERSON", "USERSTAT"), "I");
    // Failures inside the child do not reach the parent, so the exit code carries them: 0 only if
    // none failed.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  };
  // Runs reader in a child process and requires exit code 0.
  EXPECT_EXIT(reader(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavlex::test
