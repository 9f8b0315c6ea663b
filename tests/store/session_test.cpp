#include "store/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>

#include "store/file.h"
#include "store/index_check.h"
#include "store/ntx.h"
#include "store/tables.h"
#include "support/fake_clock.h"
#include "support/tempdir.h"
#include "util/clock.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

using test_support::index_matches_table;

// USER.DB with USER.N1 and USER.N2, empty; helpers to fill and list it.
class UserTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Session::create_table(path(kUserFile), user_fields()).ok());
    ASSERT_TRUE(db.use(path(kUserFile), kUserAlias, OpenMode::Exclusive));
    ASSERT_TRUE(db.index_on(kUserN1Key, path(kUserN1File)).ok());
    ASSERT_TRUE(db.index_on(kUserN2Key, path(kUserN2File)).ok());
    db.close_all();
  }

  std::string path(const char* name) const { return dir.file(name); }

  void open_user(Session& s, OpenMode mode = OpenMode::Shared) {
    s.select(1);
    ASSERT_TRUE(s.use(path(kUserFile), kUserAlias, mode)) << s.last_error().message;
    s.ord_list_clear();
    ASSERT_TRUE(s.ord_list_add(path(kUserN1File)).ok());
    ASSERT_TRUE(s.ord_list_add(path(kUserN2File)).ok());
  }

  void add(Session& s, const std::string& name, const std::string& stat = "I") {
    ASSERT_TRUE(s.append_blank()) << s.last_error().message;
    ASSERT_TRUE(write_user_defaults(s).ok());
    ASSERT_TRUE(s.put_c("USERNAME", util::upper(name)).ok());
    ASSERT_TRUE(s.put_c("USERSTAT", stat).ok());
    s.unlock();
  }

  // The trimmed names in the controlling order, top to bottom.
  static std::vector<std::string> listing(Session& s) {
    std::vector<std::string> out;
    for (s.go_top(); !s.eof(); s.skip()) out.push_back(util::trim(s.get_c("USERNAME")));
    return out;
  }

  void expect_indexes_sound() {
    EXPECT_TRUE(index_matches_table(path(kUserFile), path(kUserN1File)));
    EXPECT_TRUE(index_matches_table(path(kUserFile), path(kUserN2File)));
  }

  void remove_person(Session& s, const std::string& name) {
    ASSERT_TRUE(s.seek(util::upper(name)));
    ASSERT_TRUE(s.rlock());
    ASSERT_TRUE(s.put_c("USERNAME", "").ok());
    ASSERT_TRUE(s.delete_record().ok());
    s.unlock();
  }

  void sweep_write_failures(int error, const std::function<Status()>& change,
                            const std::function<void(const Status&, bool, Session&)>& after);

  test::TempDir dir;
  Session db;
};

TEST_F(UserTable, SeeksExactPartialAndSoft) {
  open_user(db);
  for (const char* n : {"carol", "bob", "alice", "bobby"}) add(db, n);
  struct Case {
    std::string key;
    bool soft;
    bool found;
    const char* lands_on;  // nullptr: eof
  };
  const std::vector<Case> cases = {
      {"BOB", false, true, "BOB"},     {user_name_key("BOBBY"), false, true, "BOBBY"},
      {"BOBB", false, true, "BOBBY"},                                   // a partial key
      {"BOB ", false, true, "BOB"},                                     // its trailing blank counts
      {"BOBC", false, false, nullptr}, {"BOBC", true, false, "CAROL"},  // the next higher key
      {"ZED", true, false, nullptr},   {"A", true, true, "ALICE"},
      {"", false, true, "ALICE"},      {"alice", false, false, nullptr},  // keys are upper case; the caller upper-cases
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db.seek(c.key, c.soft), c.found) << c.key;
    EXPECT_EQ(db.found(), c.found) << c.key;
    if (c.lands_on) {
      EXPECT_FALSE(db.eof()) << c.key;
      EXPECT_EQ(util::trim(db.get_c("USERNAME")), c.lands_on) << c.key;
    } else {
      EXPECT_TRUE(db.eof()) << c.key;
      EXPECT_EQ(db.recno(), db.lastrec() + 1) << c.key;
      EXPECT_EQ(db.get_c("USERNAME"), std::string(64, ' ')) << c.key;
    }
  }

  // A deleted record is passed over and found() judged on the record reached.
  remove_person(db, "BOB");
  EXPECT_TRUE(db.seek("BOB"));
  EXPECT_EQ(util::trim(db.get_c("USERNAME")), "BOBBY");
  EXPECT_FALSE(db.seek("BOB "));
  EXPECT_TRUE(db.eof()) << "BOBBY does not match \"BOB \"";
  db.set_order(2);
  EXPECT_TRUE(db.seek("3BOBBY"));
  EXPECT_FALSE(db.seek("1", true)) << "nobody is out";
  EXPECT_EQ(util::trim(db.get_c("USERNAME")), "ALICE");
}

TEST_F(UserTable, OrdersFollowEveryChange) {
  open_user(db);
  add(db, "dora", "I");
  add(db, "ed", "O");
  add(db, "anna", "U");
  add(db, "carl", " ");
  add(db, "bert", "O");
  EXPECT_EQ(db.index_ord(), 1);
  EXPECT_EQ(db.order_key(2), kUserN2Key);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"ANNA", "BERT", "CARL", "DORA", "ED"}));
  db.set_order(2);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"CARL", "BERT", "ED", "ANNA", "DORA"}));
  db.set_order(0);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"DORA", "ED", "ANNA", "CARL", "BERT"}));

  // Checking Dora out moves her within the status order; renaming Ed moves him in both.
  db.set_order(1);
  ASSERT_TRUE(db.seek("DORA"));
  ASSERT_TRUE(db.rlock());
  ASSERT_TRUE(db.put_c("USERSTAT", "O").ok());
  db.skip();  // leaving the record writes it
  ASSERT_TRUE(db.seek("ED"));
  ASSERT_TRUE(db.rlock());
  ASSERT_TRUE(db.put_c("USERNAME", "AARON").ok());
  ASSERT_TRUE(db.commit().ok());
  db.unlock();
  EXPECT_EQ(listing(db), (std::vector<std::string>{"AARON", "ANNA", "BERT", "CARL", "DORA"}));
  db.set_order(2);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"CARL", "AARON", "BERT", "DORA", "ANNA"}));
  db.close_all();
  expect_indexes_sound();
}

TEST_F(UserTable, NavigationFlagsAtTheEnds) {
  open_user(db);
  db.go_top();
  EXPECT_TRUE(db.eof());
  EXPECT_TRUE(db.bof());
  EXPECT_EQ(db.recno(), 1u);
  for (const char* n : {"b", "a", "c"}) add(db, n);

  db.go_top();
  db.skip(-1);
  EXPECT_TRUE(db.bof());
  EXPECT_FALSE(db.eof());
  EXPECT_EQ(util::trim(db.get_c("USERNAME")), "A");
  db.skip(2);
  EXPECT_FALSE(db.bof());
  EXPECT_EQ(util::trim(db.get_c("USERNAME")), "C");
  db.skip();
  EXPECT_TRUE(db.eof());
  EXPECT_EQ(db.recno(), 4u);
  db.skip(-1);
  EXPECT_FALSE(db.eof());
  EXPECT_EQ(util::trim(db.get_c("USERNAME")), "C");
  db.skip(-5);
  EXPECT_TRUE(db.bof());
  EXPECT_EQ(util::trim(db.get_c("USERNAME")), "A");
  db.go_bottom();
  EXPECT_EQ(util::trim(db.get_c("USERNAME")), "C");

  // Deleted records: go_to reaches them, navigation does not.
  remove_person(db, "C");
  db.go_to(3);
  EXPECT_TRUE(db.is_deleted());
  EXPECT_FALSE(db.eof());
  db.go_bottom();
  EXPECT_EQ(util::trim(db.get_c("USERNAME")), "B");
  db.set_order(0);
  db.go_bottom();
  EXPECT_EQ(db.recno(), 2u);
  db.go_to(0);
  EXPECT_TRUE(db.eof());
  db.go_to(9);
  EXPECT_TRUE(db.eof());
  EXPECT_EQ(db.recno(), 4u);
  db.set_deleted(false);
  db.go_bottom();
  EXPECT_EQ(db.recno(), 3u);
}

TEST_F(UserTable, WritesNeedTheLockAndLocksExcludeOtherSessions) {
  Session other;
  open_user(db);
  add(db, "alice");
  add(db, "bob");
  open_user(other);
  ASSERT_TRUE(db.seek("ALICE"));
  auto refused = db.put_c("USERCOMM", "no lock");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, ErrorCode::Locked);
  EXPECT_EQ(db.delete_record().error().code, ErrorCode::Locked);

  ASSERT_TRUE(db.rlock());
  ASSERT_TRUE(other.seek("ALICE"));
  EXPECT_FALSE(other.rlock());
  EXPECT_FALSE(other.flock());
  ASSERT_TRUE(db.put_c("USERCOMM", "Lunch").ok());
  EXPECT_EQ(db.put_n("USERLOGS", 1234567).error().code, ErrorCode::Invalid);
  EXPECT_EQ(db.put_n("USERNAME", 1).error().code, ErrorCode::Invalid);
  EXPECT_EQ(db.put_c("NOSUCH", "x").error().code, ErrorCode::NotFound);
  EXPECT_EQ(db.get_n("USERLOGS"), 0) << "the refused value left the field alone";
  db.unlock();

  // The other workstation's lock re-reads the record it kept in its buffer.
  EXPECT_EQ(util::trim(other.get_c("USERCOMM")), "Default Comment");
  ASSERT_TRUE(other.rlock());
  EXPECT_EQ(util::trim(other.get_c("USERCOMM")), "Lunch");
  other.unlock();
  ASSERT_TRUE(other.flock());
  ASSERT_TRUE(db.seek("BOB"));
  EXPECT_FALSE(db.rlock());
  EXPECT_FALSE(db.append_blank());
  EXPECT_TRUE(db.neterr());
  other.unlock();
  EXPECT_TRUE(db.rlock());
  // Appending releases the locks held before; the new record is locked instead.
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(other.seek("BOB"));
  EXPECT_TRUE(other.rlock());
  other.go_to(db.recno());
  EXPECT_FALSE(other.rlock());

  EXPECT_EQ(db.field_pos("usercomm"), 6);
  EXPECT_EQ(db.field_pos("NOSUCH"), 0);
  EXPECT_EQ(db.field_count(), 36);
  EXPECT_EQ(db.field_def(8).type, FieldType::Date);
  EXPECT_EQ(db.header_len(), 32u + 32 * 36 + 1);
}

TEST_F(UserTable, AnotherSessionsAppendsAndChangesAreSeen) {
  Session other;
  open_user(db);
  open_user(other);
  add(db, "bob");
  add(db, "dave");
  ASSERT_TRUE(other.seek("BOB"));
  add(db, "carol");  // inserted between the other's current and next record
  EXPECT_EQ(db.lastrec(), 3u);
  other.skip();
  EXPECT_EQ(util::trim(other.get_c("USERNAME")), "CAROL");
  EXPECT_EQ(other.lastrec(), 3u);
  // The record it stands on is renamed away: skipping goes on from where it
  // was, and the renamed record, already visited, is not visited again; a
  // person added meanwhile after the end is.
  ASSERT_TRUE(db.seek("CAROL") && db.rlock());
  ASSERT_TRUE(db.put_c("USERNAME", "ZOE").ok());
  db.unlock();
  add(db, "eve");
  other.skip();
  EXPECT_EQ(util::trim(other.get_c("USERNAME")), "DAVE");
  other.skip();
  EXPECT_EQ(util::trim(other.get_c("USERNAME")), "EVE");
  other.skip();
  EXPECT_TRUE(other.eof());
}

TEST_F(UserTable, FreedRecordIsReusedForTheNextPerson) {
  open_user(db);
  for (const char* n : {"amy", "ben", "cat"}) add(db, n);
  remove_person(db, "BEN");
  EXPECT_FALSE(db.seek(std::string(64, ' '))) << "freed records are hidden";

  db.set_deleted(false);
  ASSERT_TRUE(db.seek(std::string(64, ' ')));
  EXPECT_EQ(db.recno(), 2u);
  ASSERT_TRUE(db.rlock());
  ASSERT_TRUE(db.recall().ok());
  ASSERT_TRUE(db.put_c("USERNAME", "DAN").ok());
  db.unlock();
  db.set_deleted(true);

  EXPECT_EQ(db.lastrec(), 3u);
  ASSERT_TRUE(db.seek("DAN"));
  EXPECT_EQ(db.recno(), 2u);
  EXPECT_FALSE(db.is_deleted());
  EXPECT_EQ(listing(db), (std::vector<std::string>{"AMY", "CAT", "DAN"}));
  db.close_all();
  expect_indexes_sound();
}

TEST_F(UserTable, PackAndZapRebuildTheIndexes) {
  open_user(db, OpenMode::Exclusive);
  for (const char* n : {"e", "d", "c", "b", "a"}) add(db, n);
  remove_person(db, "D");
  remove_person(db, "B");
  int calls = 0;
  ASSERT_TRUE(db.pack([&](std::uint32_t) { ++calls; }).ok());
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(db.lastrec(), 3u);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"A", "C", "E"}));
  db.set_deleted(false);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"A", "C", "E"}));
  db.close_all();
  expect_indexes_sound();

  open_user(db, OpenMode::Exclusive);
  ASSERT_TRUE(db.zap().ok());
  EXPECT_EQ(db.lastrec(), 0u);
  db.go_top();
  EXPECT_TRUE(db.eof());
  add(db, "fresh");
  db.close_all();
  expect_indexes_sound();

  // Shared use may not pack, zap or index.
  open_user(db);
  EXPECT_FALSE(db.pack().ok());
  EXPECT_FALSE(db.zap().ok());
  EXPECT_FALSE(db.index_on(kUserN1Key, path("OTHER.N1")).ok());
  EXPECT_EQ(db.lastrec(), 1u);
}

// A damaged index that lists a record a second time under another key (in
// front of its right entry and behind it): every walk shows the record once,
// at one of its entries, and reports the stray entry.
TEST_F(UserTable, AStrayEntryForARecordNeverShowsItTwice) {
  open_user(db);
  for (const char* n : {"BAKER", "CLARK", "DAVIS"}) add(db, n);
  db.close_all();
  {
    auto n1 = NtxIndex::open(path(kUserN1File), NtxOpen::Shared);
    ASSERT_TRUE(n1.ok());
    ASSERT_TRUE((*n1)->insert({user_name_key("ADAMS"), 3}).ok());  // DAVIS, in front
    ASSERT_TRUE((*n1)->insert({user_name_key("ZED"), 1}).ok());    // BAKER, behind
  }
  open_user(db);
  const auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(listing(db)), (std::vector<std::string>{"BAKER", "CLARK", "DAVIS"}));
  std::vector<std::string> back;
  for (db.go_bottom(); !db.bof() && !db.eof(); db.skip(-1)) back.push_back(util::trim(db.get_c("USERNAME")));
  EXPECT_EQ(sorted(back), (std::vector<std::string>{"BAKER", "CLARK", "DAVIS"}));
  EXPECT_TRUE(db.index_trouble());
  const auto trouble = db.take_index_trouble();
  EXPECT_EQ(trouble.size(), 2u);
  for (const auto& line : trouble) EXPECT_NE(line.find("USER.N1 is out of step with USER.DB"), std::string::npos);
}

// Runs `change` on the table opened shared with its orders, its n-th write
// failing with `error`, for n = 1, 2 ... until it makes fewer writes. After
// each run the orders must match the table; `after` gets the change's result,
// whether the failure was met, and a session opened afresh.
void UserTable::sweep_write_failures(int error, const std::function<Status()>& change,
                                     const std::function<void(const Status&, bool, Session&)>& after) {
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    open_user(db);
    set_fault(FaultPlan{FaultOp::Write, n, error});
    const Status s = change();
    const bool stopped = fault_count() >= n;
    set_fault(std::nullopt);
    db.close_all();
    expect_indexes_sound();
    Session peek;
    open_user(peek);
    after(s, stopped, peek);
    if (!stopped) break;
    ASSERT_LT(n, 50u);
  }
}

// A change whose write fails at any of its writes (the record, the header's
// change stamp, the index pages) leaves the record and its keys as they were,
// and says so.
TEST_F(UserTable, AFailedWriteLeavesTheRecordAsItWas) {
  open_user(db);
  for (const char* n : {"a", "b", "c"}) add(db, n);
  db.close_all();
  auto change = [&]() -> Status {
    if (!db.seek("B") || !db.rlock()) return make_error(ErrorCode::NotFound, "B");
    Status s = db.put_c("USERNAME", "BB");
    if (s) s = db.put_c("USERSTAT", "O");
    return s ? db.flush() : s;
  };
  sweep_write_failures(ENOSPC, change, [](const Status& s, bool stopped, Session& peek) {
    if (!stopped) {
      ASSERT_TRUE(s.ok()) << s.error().message;
      EXPECT_TRUE(peek.seek("BB"));
      return;
    }
    EXPECT_FALSE(s.ok());
    ASSERT_TRUE(peek.seek("B"));
    EXPECT_EQ(peek.get_c("USERSTAT"), "I");
    EXPECT_EQ(listing(peek), (std::vector<std::string>{"A", "B", "C"}));
  });
}

// The same for a new record: whichever write fails, from its append to its
// last index entry, the table and its orders are as they were before it.
TEST_F(UserTable, AFailedAppendTakesTheRecordBack) {
  open_user(db);
  for (const char* n : {"a", "c"}) add(db, n);
  db.close_all();
  auto change = [&]() -> Status {
    if (!db.append_blank()) return db.last_error();
    Status s = db.put_c("USERNAME", "B");
    return s ? db.flush() : s;
  };
  sweep_write_failures(EIO, change, [](const Status& s, bool stopped, Session& peek) {
    if (!stopped) {
      ASSERT_TRUE(s.ok()) << s.error().message;
      EXPECT_EQ(listing(peek), (std::vector<std::string>{"A", "B", "C"}));
      return;
    }
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(peek.lastrec(), 2u);
    EXPECT_EQ(listing(peek), (std::vector<std::string>{"A", "C"}));
  });
}

TEST_F(UserTable, SharedAndExclusiveUseExcludeEachOther) {
  Session other;
  open_user(db);
  other.select(5);
  EXPECT_FALSE(other.use(path(kUserFile), kUserAlias, OpenMode::Exclusive));
  EXPECT_TRUE(other.neterr());
  EXPECT_FALSE(other.used());
  EXPECT_TRUE(other.use(path(kUserFile), kUserAlias));
  EXPECT_FALSE(other.neterr());
  other.close_all();
  EXPECT_EQ(other.selected(), 1);
  db.close_all();

  open_user(db, OpenMode::Exclusive);
  EXPECT_FALSE(other.use(path(kUserFile), kUserAlias));
  EXPECT_TRUE(other.neterr());
  // A missing file is a failure, but not a network error.
  EXPECT_FALSE(other.use(path("NONE.DB"), "DNONE"));
  EXPECT_FALSE(other.neterr());
  EXPECT_EQ(other.last_error().code, ErrorCode::NotFound);
}

TEST_F(UserTable, WorkAreasAndAliases) {
  ASSERT_TRUE(Session::create_table(path(kActyFile), acty_fields()).ok());
  open_user(db);
  db.select(9);
  ASSERT_TRUE(db.use(path(kActyFile), kActyAlias));
  EXPECT_EQ(db.alias(), "DACTY");
  EXPECT_TRUE(db.select_alias("duser"));
  EXPECT_EQ(db.selected(), 1);
  EXPECT_EQ(db.field_count(), 36);
  EXPECT_FALSE(db.select_alias("DERRS"));
  db.select(2);
  EXPECT_FALSE(db.use(path(kActyFile), kActyAlias)) << "the alias is taken by area 9";
  EXPECT_FALSE(db.used());
  db.select(9);
  db.close();
  EXPECT_FALSE(db.used());
  EXPECT_TRUE(db.select_alias("DUSER"));
}

TEST_F(UserTable, OrdersWhoseKeysCannotBeComputedAreRefused) {
  ASSERT_TRUE(NtxIndex::build(path("TRIM.NX"), "trim(USERNAME)", 64, 0, {}).ok());
  ASSERT_TRUE(NtxIndex::build(path("SHORT.NX"), "upper(USERNAME)", 30, 0, {}).ok());
  ASSERT_TRUE(db.use(path(kUserFile), kUserAlias));
  auto unsupported = db.ord_list_add(path("TRIM.NX"));
  ASSERT_FALSE(unsupported.ok());
  EXPECT_EQ(unsupported.error().code, ErrorCode::Unsupported);
  auto damaged = db.ord_list_add(path("SHORT.NX"));
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.error().code, ErrorCode::Damaged);
  EXPECT_EQ(db.index_ord(), 0);
}

// --- states a workstation killed part-way leaves behind -----------------------------

// A session on USER.DB without its indexes changes records as a workstation
// killed between its record write and its index update leaves them.
class Stranded : public UserTable {
 protected:
  void SetUp() override {
    UserTable::SetUp();
    open_user(db);
    for (const char* n : {"amy", "bob", "cat", "eve"}) add(db, n);
    ASSERT_TRUE(bare.use(path(kUserFile), kUserAlias));
  }
  void change_bare(std::uint32_t recno, const char* field, const std::string& value) {
    bare.go_to(recno);
    ASSERT_TRUE(bare.rlock());
    ASSERT_TRUE(bare.put_c(field, value).ok());
    bare.unlock();
  }
  static std::vector<std::string> names(Session& s) {
    Session::OrderRows rows;
    EXPECT_TRUE(s.read_order(rows).ok());
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(util::trim(s.view(rows.record(i)).get_c("USERNAME")));
    return out;
  }
  Session bare;
};

TEST_F(Stranded, EntriesOutOfStepAreListedOnceNeverFollowedAndRepaired) {
  change_bare(2, "USERSTAT", "O");    // USER.N2 still files BOB under "in"
  change_bare(3, "USERNAME", "DAN");  // both indexes still say CAT
  ASSERT_TRUE(bare.append_blank());   // a record with no entries at all
  ASSERT_TRUE(bare.put_c("USERNAME", "FAY").ok());
  ASSERT_TRUE(bare.put_c("USERSTAT", "I").ok());
  bare.unlock();
  bare.close_all();

  // Walks and whole reads list every record once and end; they report the trouble.
  db.set_order(2);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"AMY", "BOB", "DAN", "EVE"}));
  EXPECT_EQ(names(db), (std::vector<std::string>{"AMY", "BOB", "DAN", "EVE"}));
  db.set_order(1);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"AMY", "BOB", "DAN", "EVE"}));
  EXPECT_TRUE(db.index_trouble());
  // A seek never lands on a record whose own key does not match.
  EXPECT_FALSE(db.seek("CAT"));
  EXPECT_FALSE(db.seek("DAN"));
  EXPECT_FALSE(db.seek("FAY"));

  Session::OrderCheck check;
  ASSERT_TRUE(db.check_orders(check).ok());
  ASSERT_EQ(check.problems.size(), 2u);
  EXPECT_NE(check.problems[0].find("USER.N1 is out of step with USER.DB"), std::string::npos) << check.problems[0];
  EXPECT_NE(check.problems[1].find("USER.N2"), std::string::npos) << check.problems[1];

  std::vector<std::string> done;
  ASSERT_TRUE(db.repair_orders(done).ok());
  EXPECT_EQ(done.size(), 2u);
  ASSERT_TRUE(db.check_orders(check).ok());
  EXPECT_TRUE(check.ok()) << check.problems.front();
  expect_indexes_sound();
  db.set_order(2);
  EXPECT_EQ(listing(db), (std::vector<std::string>{"BOB", "AMY", "DAN", "EVE", "FAY"}));
  EXPECT_TRUE(db.seek(user_status_key("I", "FAY")));
}

TEST_F(Stranded, EntriesForRecordsThatDoNotExistAndAStaleHeaderCount) {
  // An index entry for record 9, which the table never got.
  auto n1 = NtxIndex::open(path(kUserN1File), NtxOpen::Shared);
  ASSERT_TRUE(n1);
  ASSERT_TRUE((*n1)->insert({user_name_key("GHOST"), 9}).ok());
  n1->reset();
  // The header's count behind the file, as an append stopped before its header.
  {
    std::fstream f(path(kUserFile), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4);
    const char three[4] = {3, 0, 0, 0};
    f.write(three, 4);
  }
  EXPECT_EQ(listing(db), (std::vector<std::string>{"AMY", "BOB", "CAT", "EVE"}));
  EXPECT_FALSE(db.seek("GHOST"));
  Session::OrderCheck check;
  ASSERT_TRUE(db.check_orders(check).ok());
  EXPECT_EQ(check.problems.size(), 2u);
  std::vector<std::string> done;
  ASSERT_TRUE(db.repair_orders(done).ok());
  EXPECT_EQ(done.size(), 2u) << (done.empty() ? "" : done.front());
  ASSERT_TRUE(db.check_orders(check).ok());
  EXPECT_TRUE(check.ok());
}

// A repair waits until no workstation is changing a record, and other
// workstations keep their indexes open through it.
TEST_F(Stranded, RepairWaitsForChangesUnderWayAndOthersSeeItsResult) {
  change_bare(2, "USERSTAT", "O");
  Session other;
  open_user(other);
  other.set_order(2);
  EXPECT_EQ(listing(other).size(), 4u);  // its pages are cached now
  ASSERT_TRUE(other.seek(user_status_key("I", "EVE")));
  ASSERT_TRUE(other.rlock());  // a change under way on another workstation

  util::FakeClock clock;
  db.set_clock(&clock);
  db.set_lock_wait_ms(1000);
  std::vector<std::string> done;
  const Status busy = db.repair_orders(done);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().code, ErrorCode::Locked);
  EXPECT_GE(clock.slept_ms(), 1000);
  EXPECT_TRUE(done.empty());

  other.unlock();
  ASSERT_TRUE(db.repair_orders(done).ok());
  EXPECT_EQ(done.size(), 1u);
  EXPECT_EQ(listing(other), (std::vector<std::string>{"BOB", "AMY", "CAT", "EVE"}));
}

// --- change tokens and whole reads ----------------------------------------------------

TEST_F(UserTable, ChangeTokenMovesWithEveryChangeAnotherSessionMakes) {
  open_user(db);
  for (const char* n : {"amy", "bob"}) add(db, n);
  Session other;
  open_user(other);
  auto token = [&] {
    auto t = db.change_token();
    EXPECT_TRUE(t.ok());
    return *t;
  };
  const auto start = token();
  listing(db);
  EXPECT_EQ(token(), start) << "reading changes nothing";

  const auto changed = [&](const std::function<void()>& change) {
    const auto before = token();
    change();
    return !(token() == before);
  };
  EXPECT_TRUE(changed([&] {
    ASSERT_TRUE(other.seek("BOB") && other.rlock());
    ASSERT_TRUE(other.put_c("COMMENTS", "back at three").ok());  // no key changes
    other.unlock();
  }));
  EXPECT_TRUE(changed([&] { add(other, "cat"); }));
  EXPECT_TRUE(changed([&] {
    ASSERT_TRUE(other.seek("AMY") && other.rlock());
    ASSERT_TRUE(other.put_c("USERSTAT", "O").ok());
    other.unlock();
  }));

  // Two file-system calls when nothing changed.
  const IoStats before = io_stats();
  (void)token();
  EXPECT_LE((io_stats() - before).total(), 2u);
}

TEST_F(UserTable, ReadOrderReadsEveryVisibleRowWithoutMovingThePointer) {
  open_user(db);
  for (const char* n : {"dan", "amy", "cat", "bob"}) add(db, n, n[0] == 'c' ? "O" : "I");
  remove_person(db, "DAN");
  db.set_order(2);
  ASSERT_TRUE(db.seek(user_status_key("I", "BOB")));
  const std::uint32_t here = db.recno();
  Session::OrderRows rows;
  ASSERT_TRUE(db.read_order(rows).ok());
  std::vector<std::string> got;
  for (std::size_t i = 0; i < rows.size(); ++i) got.push_back(util::trim(db.view(rows.record(i)).get_c("USERNAME")));
  EXPECT_EQ(got, (std::vector<std::string>{"CAT", "AMY", "BOB"}));
  EXPECT_EQ(rows.recnos, (std::vector<std::uint32_t>{3, 2, 4}));
  EXPECT_EQ(db.recno(), here);
  db.skip();
  EXPECT_TRUE(db.eof()) << "the walk goes on from where it stood";
  EXPECT_FALSE(db.index_trouble());
}

TEST(LogTable, NewestEntryFirstInTheRecnoOrder) {
  test::TempDir dir;
  Session db;
  const std::string acty = dir.file(kActyFile), nx = dir.file(kActyNxFile);
  ASSERT_TRUE(Session::create_table(acty, acty_fields()).ok());
  ASSERT_TRUE(db.use(acty, kActyAlias, OpenMode::Exclusive));
  ASSERT_TRUE(db.index_on(kLogKey, nx).ok());
  db.close();
  ASSERT_TRUE(db.use(acty, kActyAlias));
  ASSERT_TRUE(db.ord_list_add(nx).ok());
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_TRUE(db.append_blank());
    ASSERT_TRUE(db.put_c("ACTYNAME", "Entry " + std::to_string(i)).ok());
  }
  db.unlock();
  db.go_top();
  EXPECT_EQ(db.recno(), 1000u);
  EXPECT_EQ(util::trim(db.get_c("ACTYNAME")), "Entry 1000");
  std::uint32_t expect = 1000, walked = 0;
  for (; !db.eof(); db.skip(), --expect, ++walked) ASSERT_EQ(db.recno(), expect);
  EXPECT_EQ(walked, 1000u);
  db.go_bottom();
  EXPECT_EQ(db.recno(), 1u);
  EXPECT_TRUE(db.seek("-500"));
  EXPECT_EQ(db.recno(), 500u);
  db.skip();
  EXPECT_EQ(db.recno(), 499u);
  db.close_all();
  EXPECT_TRUE(index_matches_table(acty, nx));
}

TEST(BoardTables, ValuesSurviveTheRoundTrip) {
  test::TempDir dir;
  Session db;
  ASSERT_TRUE(Session::create_table(dir.file(kSystFile), syst_fields()).ok());
  ASSERT_TRUE(Session::create_table(dir.file(kActyFile), acty_fields()).ok());
  ASSERT_TRUE(db.use(dir.file(kSystFile), kSystAlias));
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(write_syst_defaults(db).ok());
  ASSERT_TRUE(db.put_n("SYSTINCR", 0.25).ok());
  db.select(9);
  ASSERT_TRUE(db.use(dir.file(kActyFile), kActyAlias));
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(db.put_c("ACTYTIME", "14:07:59").ok());
  ASSERT_TRUE(db.put_c("ACTYNAME", "Checked Out " + std::string(64, 'N')).ok());
  db.close_all();

  ASSERT_TRUE(db.use(dir.file(kSystFile), kSystAlias));
  EXPECT_DOUBLE_EQ(db.get_n("SYSTINCR"), 0.25);
  EXPECT_EQ(db.get_n("SYSTDATA"), 5);
  EXPECT_TRUE(db.get_l("SYSTOPEN"));
  EXPECT_EQ(util::trim(db.get_c("SYSTNAME")), "Network In-Out System");
  db.select(9);
  ASSERT_TRUE(db.use(dir.file(kActyFile), kActyAlias));
  EXPECT_EQ(db.get_c("ACTYTIME"), "14:07");
  EXPECT_EQ(db.get_c("ACTYNAME"), "Checked Out " + std::string(38, 'N'));
  // Never-written fields read blank.
  EXPECT_TRUE(db.get_d("ACTYDATE").empty());
  EXPECT_EQ(db.get_c("COMMENTS"), std::string(40, ' '));
}

}  // namespace
}  // namespace tavlex::store
