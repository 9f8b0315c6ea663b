// What an interrupted change leaves behind, found and put right by the next
// opener: the start-up check, the person table's opener and the log writers.
// The interrupted changes are made by hand here (a record written without its
// index entries, an append without them, an index header destroyed); the
// tool sweep (tests/tools/crash_sweep_test.cpp) makes them by killing real
// processes.
#include "store/repair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/dbcheck.h"
#include "store/file.h"
#include "store/index_check.h"
#include "store/logs.h"
#include "store/people.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

using test::Board;
using test_support::index_matches_table;
namespace fs = std::filesystem;

class Repair : public ::testing::Test {
 protected:
  void SetUp() override {
    b.db.set_clock(&b.clock);  // lock waits pass on the fake clock
    b.open_users();
    for (const char* name : {"ANNA", "BRUNO", "CARLA"}) b.add_person(name);
    b.db.close_all();
    LOGACTY(b.env, "Checked In ANNA");
  }

  // A change of record `n` stopped after the record, before its index entries.
  void change_without_indexes(std::uint32_t n, const char* field, const std::string& value) {
    Session s;
    ASSERT_TRUE(s.use(b.path(kUserFile), "RAW"));
    s.go_to(n);
    ASSERT_TRUE(s.rlock());
    ASSERT_TRUE(s.put_c(field, value).ok());
    s.unlock();
  }

  // An activity entry appended, stopped before its index entry.
  void append_without_index() {
    Session s;
    ASSERT_TRUE(s.use(b.path(kActyFile), "RAW"));
    ASSERT_TRUE(s.append_blank());
    ASSERT_TRUE(s.put_c("ACTYNAME", "Checked Out BRUNO").ok());
    s.unlock();
  }

  ::testing::AssertionResult all_in_step() {
    for (const auto& [table, index] : {std::pair{kUserFile, kUserN1File}, std::pair{kUserFile, kUserN2File},
                                       std::pair{kActyFile, kActyNxFile}, std::pair{kErrsFile, kErrsNxFile}})
      if (auto r = index_matches_table(b.path(table), b.path(index)); !r) return r;
    return ::testing::AssertionSuccess();
  }

  Board b;
};

TEST_F(Repair, StartUpPutsRightWhatItFindsAndSaysWhat) {
  change_without_indexes(2, "USERSTAT", "O");  // BRUNO checked out, USER.N2 not told
  append_without_index();
  ASSERT_FALSE(all_in_step());

  const std::vector<std::string> done = NTX_CHEK(b.env);
  EXPECT_EQ(done, (std::vector<std::string>{"ACTY.NX was out of step with ACTY.DB: 1 entry put right",
                                            "USER.N2 was out of step with USER.DB: 2 entries put right"}));
  EXPECT_TRUE(all_in_step());
  EXPECT_FALSE(b.db.used());
  // Nothing left to do the next time, and nothing written.
  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::directory_iterator(b.dir.path())) before[e.path().filename()] = e.last_write_time();
  EXPECT_TRUE(NTX_CHEK(b.env).empty());
  for (const auto& e : fs::directory_iterator(b.dir.path()))
    EXPECT_EQ(before[e.path().filename()], e.last_write_time()) << e.path();
}

// The listing tool opens without the whole check: its walk finds an entry
// out of step with its record and records without entries, and only then are
// the orders repaired and the listing read again, each person once, in order.
TEST_F(Repair, TheListingToolPutsRightWhatItsWalkFinds) {
  change_without_indexes(2, "USERSTAT", "O");  // BRUNO checked out, USER.N2 not told
  {
    Session s;  // DORA added, stopped before her index entries
    ASSERT_TRUE(s.use(b.path(kUserFile), "RAW"));
    ASSERT_TRUE(s.append_blank());
    ASSERT_TRUE(s.put_c("USERNAME", "DORA").ok());
    ASSERT_TRUE(s.put_c("USERSTAT", "I").ok());
    s.unlock();
  }
  std::string out, err;
  ASSERT_EQ(test::run_program(test::bin_path("tavlexctl"), {b.st.MDATAPATH, "list", "--by-status"}, &out, &err), 0)
      << err;
  std::vector<std::string> order;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) order.push_back(line.substr(0, line.find(" |", 4)));
  EXPECT_EQ(order, (std::vector<std::string>{"O | BRUNO", "I | ANNA", "I | CARLA", "I | DORA"})) << out;
  EXPECT_NE(err.find("USER.N2"), std::string::npos) << err;  // what was repaired is said
  EXPECT_TRUE(all_in_step());
}

TEST_F(Repair, StartUpRebuildsAnIndexWhoseHeaderIsGone) {
  {
    std::fstream f(b.path(kUserN1File), std::ios::binary | std::ios::in | std::ios::out);
    f.write(std::string(16, '\xFF').data(), 16);
  }
  EXPECT_EQ(NTX_CHEK(b.env), std::vector<std::string>{"USER.N1 could not be read and has been rebuilt"});
  EXPECT_TRUE(all_in_step());
}

TEST_F(Repair, ThePersonTableIsPutRightBeforeAnythingIsLookedUp) {
  // A renamed person whose name entry never followed: a seek for the new name
  // would miss them, and an addition would make them twice.
  change_without_indexes(3, "USERNAME", "CLARA");
  ASSERT_TRUE(open_people(b.env).ok());
  EXPECT_TRUE(b.db.seek(person_key("CLARA")));
  EXPECT_FALSE(b.db.seek(person_key("CARLA")));
  b.db.close_all();
  EXPECT_EQ(b.st.repairs, (std::vector<std::string>{"USER.N1 was out of step with USER.DB: 2 entries put right",
                                                    "USER.N2 was out of step with USER.DB: 2 entries put right"}));
  EXPECT_TRUE(all_in_step());
}

TEST_F(Repair, NeverWhileAnotherWorkstationIsInTheMiddleOfAChange) {
  change_without_indexes(3, "USERNAME", "CLARA");
  Session other;  // another workstation changing ANNA right now
  ASSERT_TRUE(other.use(b.path(kUserFile), kUserAlias));
  other.go_to(1);
  ASSERT_TRUE(other.rlock());

  const Status s = open_people(b.env);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, ErrorCode::Locked);
  EXPECT_NE(s.error().message.find("USER.N1 is out of step with USER.DB"), std::string::npos) << s.error().message;
  EXPECT_GE(b.clock.slept_ms(), 5000);  // it waited for the change to end, then left the files alone
  EXPECT_FALSE(b.db.used());
  EXPECT_TRUE(b.st.repairs.empty());
  EXPECT_FALSE(index_matches_table(b.path(kUserFile), b.path(kUserN1File)));

  other.unlock();
  ASSERT_TRUE(open_people(b.env).ok());
  EXPECT_EQ(b.st.repairs.size(), 2u);
  b.db.close_all();
  EXPECT_TRUE(all_in_step());
}

TEST_F(Repair, TheLogWriterPutsItsLogRightSilently) {
  append_without_index();
  LOGACTY(b.env, "Checked In BRUNO");
  EXPECT_TRUE(all_in_step());
  EXPECT_TRUE(b.st.repairs.empty());
  EXPECT_TRUE(b.st.log_failure.empty());
  // An erasure stopped after its header: the records are back, in step.
  {
    std::fstream f(b.path(kActyFile), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(4);
    f.write(std::string(4, '\0').data(), 4);
  }
  LOGACTY(b.env, "Checked In CARLA");
  EXPECT_TRUE(all_in_step());
  Session s;
  ASSERT_TRUE(s.use(b.path(kActyFile), "PEEK"));
  EXPECT_EQ(s.lastrec(), 4u);
}

TEST_F(Repair, ALogEntryThatCannotBeWrittenIsRemembered) {
  set_fault(FaultPlan{FaultOp::Write, 1, ENOSPC});
  LOGACTY(b.env, "Checked In BRUNO");
  set_fault(std::nullopt);
  EXPECT_NE(b.st.log_failure.find("disk full"), std::string::npos) << b.st.log_failure;
  LOGACTY(b.env, "Checked In CARLA");  // a later entry that is written does not hide it
  EXPECT_NE(b.st.log_failure.find("ACTY.DB"), std::string::npos) << b.st.log_failure;
  EXPECT_TRUE(all_in_step());
}

}  // namespace
}  // namespace tavlex::store
