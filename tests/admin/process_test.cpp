// The rebuild and the erasure beside other workstations that are real
// processes, and a pack killed part-way through.
#include "support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "admin/fakes.h"
#include "admin/log_review.h"
#include "admin/rebuild.h"
#include "store/logs.h"
#include "store/tables.h"
#include "support/board.h"

namespace tavlex::admin {
namespace {

using test::log_lines;
using test::Process;

class OtherWorkstation : public ::testing::Test {
 protected:
  void SetUp() override { b.st.user.MUSERADMN = true; }
  std::unique_ptr<Process> hold(const char* file, const char* mode) {
    auto p = std::make_unique<Process>(test::bin_path("board_worker"),
                                       std::vector<std::string>{b.dir.str(), "hold-open", file, mode, "30"});
    EXPECT_TRUE(p->wait_for_line("ready"));
    return p;
  }
  test::Board b;
  test::FakeRebuildScreen screen;
  test::FakeMessageBoxes boxes;
};

TEST_F(OtherWorkstation, RunningBoardKeepsThePersonIndexesTheLogIndexesAreRebuilt) {
  b.open_users();
  b.add_person("ADAMS");
  b.add_person("BAKER");
  ASSERT_TRUE(b.db.seek("BAKER"));
  ASSERT_TRUE(b.db.rlock());
  ASSERT_TRUE(b.db.delete_record().ok());
  b.db.close_all();
  const auto n1_before = std::filesystem::last_write_time(b.path(store::kUserN1File));
  auto other = hold(store::kUserFile, "shared");

  const RebuildResult r = ADMN_INDX2(b.env, screen);
  EXPECT_FALSE(r.user_n1);
  EXPECT_FALSE(r.user_n2);
  EXPECT_TRUE(r.acty_nx);
  EXPECT_TRUE(r.errs_nx);
  EXPECT_EQ(std::filesystem::last_write_time(b.path(store::kUserN1File)), n1_before);
  other->kill();
  other->wait();
  store::Session s;  // the deleted person is still in the table
  ASSERT_TRUE(s.use(b.path(store::kUserFile), "U"));
  EXPECT_EQ(s.lastrec(), 2u);
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile), std::vector<std::string>{"TEST PERSON|Reindexed Databases"});
}

TEST_F(OtherWorkstation, ALogHeldExclusivelyElsewhereIsSkippedTheOthersAreDone) {
  auto other = hold(store::kErrsFile, "exclusive");
  const RebuildResult r = ADMN_INDX2(b.env, screen);
  EXPECT_TRUE(r.user_n1 && r.user_n2 && r.acty_nx);
  EXPECT_FALSE(r.errs_nx);
}

TEST_F(OtherWorkstation, ErasingALogThatAnotherWorkstationHasOpenChangesNothing) {
  store::LOGACTY(b.env, "Checked In ADAMS");
  auto other = hold(store::kActyFile, "shared");
  ASSERT_TRUE(open_log(b.env, LogKind::Acty));
  boxes.answers = {true};
  EXPECT_EQ(ACTY_ERAS(b.env, boxes).error().code, ErrorCode::InUse);
  b.db.close_all();
  other->kill();
  other->wait();
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile), std::vector<std::string>{"TEST PERSON|Checked In ADAMS"});
  // Once it is gone, the erasure goes through.
  ASSERT_TRUE(open_log(b.env, LogKind::Acty));
  boxes.answers = {true};
  EXPECT_TRUE(ACTY_ERAS(b.env, boxes).ok());
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile), std::vector<std::string>{"TEST PERSON|Erased Activity Log"});
}

// A rebuild killed at any point of its pack or of its indexing loses no live
// person: the table is either untouched or completely packed.
TEST(InterruptedPack, KillingTheRebuildAnywhereLosesNoLivePerson) {
  test::Board b;
  b.open_users();
  std::set<std::string> live;
  const int kPersons = 600;
  for (int i = 0; i < kPersons; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "PERSON %04d", i);
    b.add_person(name);
    if (i % 3 == 0) {
      ASSERT_TRUE(b.db.rlock());
      ASSERT_TRUE(b.db.delete_record().ok());
      b.db.unlock();
    } else {
      live.insert(name);
    }
  }
  b.db.close_all();
  const std::size_t kLive = live.size();
  namespace fs = std::filesystem;
  fs::create_directory(b.path("orig"));
  for (const char* f : {store::kUserFile, store::kUserN1File, store::kUserN2File})
    fs::copy_file(b.path(f), b.path(std::string("orig/") + f));
  // Pump calls 1..600 come from the pack, 601..1000 from the indexing; each
  // run starts from the unpacked table.
  for (const long stop : {1L, 2L, 300L, 599L, 600L, 601L, 800L, 1000L}) {
    SCOPED_TRACE("killed at event " + std::to_string(stop));
    for (const char* f : {store::kUserFile, store::kUserN1File, store::kUserN2File})
      fs::copy_file(b.path(std::string("orig/") + f), b.path(f), fs::copy_options::overwrite_existing);
    Process worker(test::bin_path("rebuild_worker"), {b.dir.str(), std::to_string(stop)});
    ASSERT_TRUE(worker.wait_for_line("reached"));
    worker.kill(9);
    worker.wait();

    store::Session s;
    s.set_deleted(true);
    ASSERT_TRUE(s.use(b.path(store::kUserFile), "U", store::OpenMode::Exclusive));
    const std::uint32_t count = s.lastrec();
    EXPECT_TRUE(count == kPersons || count == kLive) << count;
    std::set<std::string> found;
    for (s.go_top(); !s.eof(); s.skip()) found.insert(util::trim(s.get_c("USERNAME")));
    EXPECT_EQ(found, live);
    s.close_all();
  }
  // The next rebuild finishes the job and clears what the killed ones left.
  test::FakeRebuildScreen screen;
  ASSERT_TRUE(BLD_INDEX1(b.env, screen));
  fs::remove_all(b.path("orig"));
  for (const auto& e : std::filesystem::directory_iterator(b.dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".pack"), std::string::npos) << e.path();
  store::Session s;
  ASSERT_TRUE(s.use(b.path(store::kUserFile), "U"));
  EXPECT_EQ(s.lastrec(), kLive);
  ASSERT_TRUE(s.ord_list_add(b.path(store::kUserN1File)).ok());
  std::size_t in_index = 0;
  for (s.go_top(); !s.eof(); s.skip()) ++in_index;
  EXPECT_EQ(in_index, kLive);
}

}  // namespace
}  // namespace tavlex::admin
