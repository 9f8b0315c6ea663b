// The full update: repairs, automatic check-in against the current slot, the
// meter, the active-window rule, the minute cadence and the walk guard.
#include <cerrno>
#include <functional>

#include "listing_fixture.h"
#include "shell/commands.h"
#include "store/file.h"

namespace tavlex::test {
namespace {

const util::Date kToday = util::Date::from_ymd(1995, 6, 5);
const util::Date kYesterday = kToday.add_days(-1);
constexpr int k0900 = 109;

class ListingUpdate : public ListingFixture {
 protected:
  int updates() {
    int n = 0;
    for (const auto& c : screen.calls) n += c == "status icon";
    return n;
  }
};

TEST(ListingAutoCheckIn, DueFromTheSlotOfTheDueTimeOn) {
  struct Case {
    const char* what;
    util::Date back;
    int slot, hour, minute;
    bool auto_on, checked_in;
  };
  const std::vector<Case> cases = {
      {"a slot before", kToday, k0900, 8, 59, true, false},
      {"exactly at the slot", kToday, k0900, 9, 0, true, true},
      {"inside the slot", kToday, k0900, 9, 3, true, true},
      {"yesterday late, early today", kYesterday, 288, 0, 10, true, true},
      {"due tomorrow", kToday.add_days(1), 1, 23, 59, true, false},
      {"automatic check-in off", kYesterday, 1, 9, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingBoard lb;
    lb.b.st.settings.MSYSTAUTO = c.auto_on;
    lb.b.clock.set(kToday, c.hour, c.minute);
    lb.add({{"SMITH", "O", kYesterday, 100, c.back, c.slot, "Dentist", "Mobile"}});
    lb.open();
    lb.logic.INOUTUPD();
    EXPECT_EQ(lb.field("SMITH", "USERSTAT"), c.checked_in ? "I" : "O");
    EXPECT_EQ(lb.field("SMITH", "COMMENTS"), c.checked_in ? "" : "Dentist");
    EXPECT_EQ(lb.field("SMITH", "DATEBACK"), c.checked_in ? std::string(8, ' ') : c.back.dtos());
    EXPECT_EQ(lb.activity(),
              c.checked_in ? std::vector<std::string>{"Auto Checked In SMITH"} : std::vector<std::string>{});
  }
}

TEST_F(ListingUpdate, RepairsIncompleteRecordsWithoutLogging) {
  add({{"BLANK", ""},
       {"ODD", "X", kToday, 100, kToday.add_days(3), 200, "Stray"},
       {"NODATE", "O", kToday, 100, {}, 200, "Gone"},
       {"NOSLOT", "U", kToday, 0, kToday.add_days(3), 200},
       {"AWAY", "O", kToday, 100, kToday.add_days(3), 200, "Holiday"}});
  open();
  logic.INOUTUPD();
  for (const char* name : {"BLANK", "ODD", "NODATE", "NOSLOT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(field(name, "USERSTAT"), "I");
    EXPECT_EQ(field(name, "DATELEFT"), std::string(8, ' '));
    EXPECT_EQ(field(name, "TIMELEFT"), "0");
    EXPECT_EQ(field(name, "TIMEBACK"), "0");
  }
  EXPECT_EQ(field("AWAY", "USERSTAT"), "O");
  EXPECT_TRUE(activity().empty());
  EXPECT_TRUE(errors().empty());
}

// A change the update cannot write is neither logged as done nor kept quiet:
// the record stays as it was, the error log and the message bar say why.
TEST_F(ListingUpdate, AnAutomaticCheckInThatCannotBeWrittenIsNotLogged) {
  b.clock.set(kToday, 10, 0);
  add({{"SMITH", "O", kYesterday, 100, kYesterday, 200, "Dentist"}});
  open();
  store::set_fault(store::FaultPlan{store::FaultOp::Write, 1, ENOSPC});
  logic.INOUTUPD();
  store::set_fault(std::nullopt);
  EXPECT_EQ(field("SMITH", "USERSTAT"), "O");
  EXPECT_EQ(field("SMITH", "COMMENTS"), "Dentist");
  EXPECT_TRUE(activity().empty());
  EXPECT_EQ(errors(), std::vector<std::string>{"Record Access Error: USER.DB"});
  ASSERT_EQ(screen.told.size(), 1u);
  EXPECT_NE(screen.told[0].find("disk full"), std::string::npos) << screen.told[0];
}

// The update reads ahead of the record it stands on; a person checked out
// anew meanwhile by another workstation (due later now) is left alone.
TEST_F(ListingUpdate, ConditionsAreTestedAgainUnderTheLock) {
  b.clock.set(kToday, 10, 0);
  add({{"ADAMS", "O", kYesterday, 100, kYesterday, 200}, {"BAKER", "O", kYesterday, 100, kYesterday, 200}});
  open();
  int calls = 0;
  b.pump.hook = [&] {
    if (calls++ != 0) return;
    store::Session other;
    ASSERT_TRUE(other.use(b.path(store::kUserFile), "OTHER", store::OpenMode::Shared));
    ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN1File)).ok());
    ASSERT_TRUE(other.seek("BAKER") && other.rlock());
    ASSERT_TRUE(other.put_d("DATEBACK", kToday.add_days(2)).ok());
    other.unlock();
  };
  logic.INOUTUPD();
  b.pump.hook = nullptr;
  EXPECT_EQ(field("ADAMS", "USERSTAT"), "I");
  EXPECT_EQ(field("BAKER", "USERSTAT"), "O");
  EXPECT_EQ(activity(), std::vector<std::string>{"Auto Checked In ADAMS"});
}

TEST_F(ListingUpdate, WalksWithTheMeterAndPutsEverythingBack) {
  b.st.settings.MSYSTUMTR = true;
  b.st.user.MUSERSORT = 2;
  b.st.shell.CSEEK = "SM";
  b.st.shell.NTICKS = 7;
  add({{"ADAMS"}, {"BAKER"}, {"TEST PERSON", "U", kToday, 100, kToday.add_days(1), 100}, {"WHITE"}});
  open();
  b.db.seek("3WHITE");  // the highlighted row, in the status order
  const std::uint32_t here = b.db.recno();
  logic.INOUTUPD();
  EXPECT_EQ(screen.meter, (std::vector<int>{0, 25, 50, 75, 100}));
  EXPECT_EQ(b.st.shell.CMYSTAT, "U");
  EXPECT_EQ(b.st.shell.NTICKS, 0);
  EXPECT_EQ(b.st.shell.CSEEK, "");
  EXPECT_EQ(b.db.index_ord(), 2);
  EXPECT_EQ(b.db.recno(), here);
  EXPECT_EQ(screen.calls.front(), "timer off");
  EXPECT_EQ(screen.calls.back(), "timer on");
  const auto at = [&](const char* c) { return std::find(screen.calls.begin(), screen.calls.end(), c); };
  EXPECT_LT(at("meter open"), at("status icon"));
  EXPECT_LT(at("status icon"), at("meter close"));
  EXPECT_LT(at("meter close"), at("restabilise"));
}

// A long walk is not held up by drawing: the meter is set when its
// percentage changes, and messages go through by the clock, not per record.
TEST_F(ListingUpdate, MeterStepsByPercentAndMessagesByTime) {
  b.st.settings.MSYSTUMTR = true;
  std::vector<Person> people;
  for (int i = 0; i < 250; ++i) people.emplace_back("PERSON " + std::to_string(1000 + i));
  add(people);
  open();
  b.pump.calls = 0;
  logic.INOUTUPD();
  ASSERT_EQ(screen.meter.size(), 101u);
  for (std::size_t i = 0; i < screen.meter.size(); ++i) EXPECT_EQ(screen.meter[i], static_cast<int>(i));
  EXPECT_EQ(b.pump.calls, 2);  // as the meter opens and at the end: the clock stood still
}

TEST_F(ListingUpdate, ALockedRecordIsLeftAndOnlyTheCheckInLogsIt) {
  add({{"BLANK", ""}, {"JONES", "O", kYesterday, 1, kYesterday, 2}, {"SMITH", "O", kYesterday, 1, kYesterday, 2}});
  store::Session other;  // another workstation holds two records
  ASSERT_TRUE(other.use(b.path(store::kUserFile), "DUSER", store::OpenMode::Shared));
  ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN1File)).ok());
  store::Session third;
  ASSERT_TRUE(third.use(b.path(store::kUserFile), "DUSER", store::OpenMode::Shared));
  ASSERT_TRUE(third.ord_list_add(b.path(store::kUserN1File)).ok());
  ASSERT_TRUE(other.seek("SMITH") && other.rlock());
  ASSERT_TRUE(third.seek("BLANK") && third.rlock());
  open();
  logic.INOUTUPD();
  EXPECT_EQ(field("SMITH", "USERSTAT"), "O");
  EXPECT_EQ(field("BLANK", "USERSTAT"), "");
  EXPECT_EQ(field("JONES", "USERSTAT"), "I");
  EXPECT_EQ(activity(), (std::vector<std::string>{"Auto Checked In JONES"}));
  EXPECT_EQ(errors(), (std::vector<std::string>{"Record Access Error: USER.DB"}));
}

TEST_F(ListingUpdate, RunsEveryMsystdataTicksWhileTheMainWindowIsActive) {
  add({{"ADAMS"}});
  open();
  b.st.settings.MSYSTDATA = 5;
  std::vector<int> ran_at;
  for (int tick = 1; tick <= 10; ++tick) {
    const int before = updates();
    logic.INOUTCTR();
    if (updates() > before) ran_at.push_back(tick);
  }
  EXPECT_EQ(ran_at, (std::vector<int>{5, 10}));

  // Another program has the focus when the count runs out: tried again at
  // every tick, run at the first tick after the board is active again.
  screen.active = false;
  for (int tick = 1; tick <= 6; ++tick) logic.INOUTCTR();
  EXPECT_EQ(updates(), 2);
  EXPECT_EQ(b.st.shell.NTICKS, 6);
  screen.active = true;
  EXPECT_EQ(updates(), 2);
  logic.INOUTCTR();
  EXPECT_EQ(updates(), 3);
  EXPECT_EQ(b.st.shell.NTICKS, 0);

  // No automatic update at all with 0; the command still works.
  b.st.settings.MSYSTDATA = 0;
  for (int tick = 1; tick <= 20; ++tick) logic.INOUTCTR();
  EXPECT_EQ(updates(), 3);
  EXPECT_EQ(b.st.shell.NTICKS, 0);
  logic.INOUTUPD();
  EXPECT_EQ(updates(), 4);
}

// Commands that arrive while the update walks the table (it lets window
// messages through after every record) must not move the record pointer
// under it: the menu's commands wait for the end of the walk, the listing's
// keys are ignored.
TEST_F(ListingUpdate, CommandsDuringTheWalkWaitForItsEnd) {
  add({{"ADAMS", "O", kYesterday, 1, kYesterday, 2},
       {"BAKER", "O", kYesterday, 1, kYesterday, 2},
       {"CLARK", "O", kYesterday, 1, kYesterday, 2},
       {"DAVIS", "I"},
       {"EVANS", "O", kYesterday, 1, kYesterday, 2}});
  open();

  struct : shell::Listing {
    void INOUTLST(bool) override {}
    void GET_COLS() override {}
    void discard_timer() override {}
    void close() override {}
  } listing;
  struct : shell::Screen {
    void open_help_index() override {}
    void show_about(const shell::AboutTexts&) override {}
    void close_main_window() override {}
  } main_window;
  shell::Procedures procs;
  procs.set(shell::Procedure::INOUTSRT, [&] { logic.INOUTSRT(); });
  procs.set(shell::Procedure::INOUTFND, [&] { logic.INOUTFND(); });
  shell::Shell sh{b.st, b.pump, listing, screen, procs, main_window, {}, &logic.guard()};
  screen.find_answer = "EVANS";

  std::vector<std::string> seen;
  int pumped = 0;
  b.pump.hook = [&] {
    // Each record takes as long as the update waits between letting messages through.
    b.clock.advance_ms(shell::ListingLogic::kPumpIntervalMs);
    if (!logic.guard().active()) return;
    b.db.select(1);
    const std::string name = b.db.eof() ? "<eof>" : util::rtrim(b.db.get_c("USERNAME"));
    if (seen.empty() || seen.back() != name) seen.push_back(name);
    if (++pumped == 2) {  // halfway through: sort, find, a key typed in the listing
      EXPECT_TRUE(shell::run_command(sh, shell::kSort).ok());
      EXPECT_TRUE(shell::run_command(sh, shell::kFind).ok());
      EXPECT_TRUE(shell::run_command(sh, shell::kSort).ok());  // the same command twice runs once
      logic.KEYSEEK('D');
      EXPECT_EQ(logic.guard().waiting(), 2u);
    }
  };
  logic.INOUTUPD();
  b.pump.hook = {};

  // Every record once, in name order, then back on the highlighted row.
  EXPECT_EQ(seen, (std::vector<std::string>{"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "ADAMS"}));
  for (const char* name : {"ADAMS", "BAKER", "CLARK", "EVANS"}) EXPECT_EQ(field(name, "USERSTAT"), "I") << name;
  EXPECT_EQ(b.st.user.MUSERSORT, 2);  // the sort ran, once, after the walk
  EXPECT_EQ(screen.title, "Sorted by Status");
  EXPECT_EQ(current(), "EVANS");    // then the find
  EXPECT_EQ(b.st.shell.CSEEK, "");  // the key was ignored
}

}  // namespace
}  // namespace tavlex::test

namespace tavlex::test {
namespace {

class ListingLive : public ListingFixture {
 protected:
  void SetUp() override {
    add({{"ADAMS"}, {"BAKER"}, {"CLARK"}});
    b.db.set_clock(&b.clock);  // lock waits pass on the fake clock
    open();
    ASSERT_TRUE(other.use(b.path(store::kUserFile), "DUSER", store::OpenMode::Shared));
    ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN1File)).ok());
  }
  static std::uint64_t calls(const std::function<void()>& f) {
    const store::IoStats before = store::io_stats();
    f();
    return (store::io_stats() - before).total();
  }
  void check_out(const char* name) {
    ASSERT_TRUE(other.seek(name) && other.rlock());
    (void)other.put_c("USERSTAT", "O");
    other.unlock();
  }
  std::vector<std::string> names() {
    std::vector<std::string> n;
    for (std::size_t i = 0; i < logic.rows().size(); ++i) n.push_back(util::rtrim(logic.rows().row(i).text[1]));
    return n;
  }
  store::Session other;  // another workstation
};

// The live check runs whichever window is active, costs the token's reads
// when nothing changed, shows a change made elsewhere, never moves the
// record pointer and stands aside while the full update walks.
TEST_F(ListingLive, ShowsChangesMadeElsewhereWithoutMovingThePointer) {
  ASSERT_TRUE(b.db.seek("BAKER"));
  const std::uint32_t here = b.db.recno();
  logic.rows().refresh(shell::ListingRows::Check::Now);
  screen.active = false;
  EXPECT_LE(calls([&] { EXPECT_FALSE(logic.live_check()); }), 2u);
  EXPECT_TRUE(screen.calls.empty());

  check_out("ADAMS");
  EXPECT_TRUE(logic.live_check());
  EXPECT_EQ(screen.calls, (std::vector<std::string>{"show rows"}));
  EXPECT_EQ(logic.rows().row(0).picture, "RED");
  b.db.select(1);
  EXPECT_EQ(b.db.recno(), here);

  check_out("CLARK");
  {
    shell::WalkGuard::Walk walking(logic.guard());
    EXPECT_EQ(calls([&] { EXPECT_FALSE(logic.live_check()); }), 0u);
  }
  EXPECT_TRUE(logic.live_check());
  EXPECT_EQ(logic.rows().row(2).picture, "RED");
  EXPECT_EQ(b.db.recno(), here);
}

// An index entry out of step with its record, met by the listing's reads, is
// put right by the next full update, which says so in the message bar and
// the error log; while another workstation holds the table the repair waits
// for the update after.
TEST_F(ListingLive, IndexTroubleIsRepairedByTheNextUpdate) {
  {
    store::Session raw;  // a client that writes the record without its indexes
    ASSERT_TRUE(raw.use(b.path(store::kUserFile), "RAW", store::OpenMode::Shared));
    raw.go_to(2);
    ASSERT_TRUE(raw.rlock());
    ASSERT_TRUE(raw.put_c("USERNAME", "ZED").ok());
    raw.unlock();
  }
  logic.rows().forget();
  logic.rows().refresh(shell::ListingRows::Check::Now);
  ASSERT_FALSE(logic.rows().trouble().empty());

  ASSERT_TRUE(other.flock());
  logic.INOUTUPD();
  EXPECT_TRUE(screen.told.empty());
  EXPECT_TRUE(errors().empty());
  EXPECT_FALSE(logic.rows().trouble().empty());
  other.unlock();

  logic.INOUTUPD();
  ASSERT_EQ(screen.told.size(), 1u);
  EXPECT_NE(screen.told[0].find("USER.N1 was out of step with USER.DB"), std::string::npos) << screen.told[0];
  EXPECT_EQ(errors(), (std::vector<std::string>{"Index Repaired: USER.N1", "Index Repaired: USER.N2"}));
  EXPECT_TRUE(logic.rows().trouble().empty());
  logic.rows().refresh(shell::ListingRows::Check::Now);  // as re-stabilising the window does
  EXPECT_EQ(names(), (std::vector<std::string>{"ADAMS", "CLARK", "ZED"}));
  EXPECT_EQ(field("ZED", "USERSTAT"), "I");  // found through the repaired index

  logic.INOUTUPD();
  EXPECT_EQ(screen.told.size(), 1u);
  EXPECT_EQ(errors().size(), 2u);
}

}  // namespace
}  // namespace tavlex::test
