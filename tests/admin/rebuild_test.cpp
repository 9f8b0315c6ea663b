/*
 * Tests the administrator's rebuild through a fake screen that records its calls and meters.
 * ADMN_INDX asks for confirmation, packs the person table, rebuilds both person indexes and the
 * two log indexes, then logs "Reindexed Databases". ADMN_INDX2 returns a RebuildResult with one
 * flag per file, a reason per file in why, and the names it skipped. BLD_INDEX1 is the pack step
 * on its own. Each test starts from four persons with BAKER deleted and one activity entry, and
 * reads results back through gather_summary, a fresh Session or the log files.
 */
#include "admin/rebuild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "admin/fakes.h"
#include "admin/summary.h"
#include "store/logs.h"
#include "store/ntx.h"
#include "store/tables.h"
#include "support/board.h"

namespace tavlex::admin {
namespace {

using test::log_lines;

class Rebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    b.st.user.MUSERADMN = true;
    b.open_users();
    for (const char* n : {"ADAMS", "BAKER", "CLARK", "DAVIS"}) b.add_person(n, "I");
    ASSERT_TRUE(b.db.seek("BAKER"));
    ASSERT_TRUE(b.db.rlock());
    ASSERT_TRUE(b.db.delete_record().ok());
    b.db.close_all();
    store::LOGACTY(b.env, "Checked In ADAMS");
  }
  // The first summary entry is USER.DB, and its count includes deleted records, so a table that
  // has not been packed still reports 4. The optional is dereferenced without a check, so the
  // table must be readable.
  std::uint32_t user_records() { return *gather_summary(b.env)[0].records; }
  // Walks the table in the order of the given index with deleted records hidden, so only live
  // names come back, each trimmed of its padding.
  std::vector<std::string> names_in_order(const char* ntx) {
    store::Session s;
    s.set_deleted(true);
    std::vector<std::string> out;
    EXPECT_TRUE(s.use(b.path(store::kUserFile), "U"));
    EXPECT_TRUE(s.ord_list_add(b.path(ntx)).ok());
    for (s.go_top(); !s.eof(); s.skip()) out.push_back(util::trim(s.get_c("USERNAME")));
    return out;
  }
  test::Board b;
  test::FakeRebuildScreen screen;
};

TEST_F(Rebuild, PacksThePersonTableAndRebuildsEveryIndex) {
  // A damaged index file that start-up would not repair (long enough).
  {
    std::ofstream f(b.path(store::kUserN1File), std::ios::binary | std::ios::trunc);
    f << std::string(4096, 'x');
  }
  ASSERT_TRUE(ADMN_INDX(b.env, screen).ok());
  // Confirm comes first. A run that was confirmed opens the progress screen once and closes it
  // once.
  EXPECT_EQ(screen.calls, (std::vector<std::string>{"confirm", "open", "close"}));
  EXPECT_EQ(user_records(), 3u);
  EXPECT_EQ(names_in_order(store::kUserN1File), (std::vector<std::string>{"ADAMS", "CLARK", "DAVIS"}));
  EXPECT_EQ(names_in_order(store::kUserN2File), (std::vector<std::string>{"ADAMS", "CLARK", "DAVIS"}));
  // The first meter's total and final value are both 3, the live persons left after the pack.
  EXPECT_EQ(screen.totals[0], 3u);
  EXPECT_EQ(screen.values[0], 3u);
  EXPECT_EQ(screen.totals[2], 1u);  // ACTY.DB before "Reindexed Databases"
  EXPECT_EQ(screen.totals[3], 0u);  // an empty error log gets an empty index
  EXPECT_TRUE(std::filesystem::file_size(b.path(store::kErrsNxFile)) >= 1024u);
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile),
            (std::vector<std::string>{"TEST PERSON|Checked In ADAMS", "TEST PERSON|Reindexed Databases"}));
  EXPECT_TRUE(log_lines(b.dir.str(), store::kErrsFile).empty()) << "nothing skipped";
  // The procedure leaves the board's own work area closed.
  EXPECT_FALSE(b.db.used());

  // A person added next goes to the end of the packed table.
  b.open_users();
  b.add_person("EVANS");
  // After packing, the three live persons fill records 1 to 3, so the next addition lands at
  // record 4.
  EXPECT_EQ(b.db.recno(), 4u);
}

TEST_F(Rebuild, CancelChangesNothing) {
  screen.answer = false;
  ASSERT_TRUE(ADMN_INDX(b.env, screen).ok());
  EXPECT_EQ(screen.calls, std::vector<std::string>{"confirm"});
  EXPECT_EQ(user_records(), 4u);
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile), std::vector<std::string>{"TEST PERSON|Checked In ADAMS"});
}

TEST_F(Rebuild, ATableHeldElsewhereIsSkippedAndTheRunIsStillLogged) {
  // Only a second Session holding USER.DB open under another alias is needed for both person steps
  // to be skipped.
  store::Session other;  // another workstation with its listing open
  ASSERT_TRUE(other.use(b.path(store::kUserFile), "DUSER"));
  const RebuildResult r = ADMN_INDX2(b.env, screen);
  EXPECT_FALSE(r.user_n1);
  EXPECT_FALSE(r.user_n2);
  EXPECT_TRUE(r.acty_nx);
  EXPECT_TRUE(r.errs_nx);
  EXPECT_EQ(screen.values[0], 0u);  // its meter stays empty
  other.close();
  // No pack took place, so the count still includes BAKER.
  EXPECT_EQ(user_records(), 4u);  // the deleted person is still there
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile).back(), "TEST PERSON|Reindexed Databases");
  // The error log tells this run from a whole one.
  EXPECT_EQ(r.skipped, (std::vector<std::string>{"USER.N1", "USER.N2"}));
  EXPECT_EQ(log_lines(b.dir.str(), store::kErrsFile),
            std::vector<std::string>{"TEST PERSON|Reindex Skipped: USER.N1 USER.N2"});
  // An entry naming all four files still fits in 50 characters.
  EXPECT_LE(skipped_entry({"USER.N1", "USER.N2", "ACTY.NX", "ERRS.NX"}).size(), 50u);
}

TEST_F(Rebuild, ATableThatCannotBeOpenedIsAFailureNotATableInUse) {
  {
    std::fstream f(b.path(store::kErrsFile), std::ios::binary | std::ios::in | std::ios::out);
    // The first 32 bytes are overwritten with 0xFF so that opening fails for a reason other than
    // sharing. Slot 3 of why belongs to ERRS.
    f.write(std::string(32, '\xFF').data(), 32);  // the header destroyed
  }
  const RebuildResult r = ADMN_INDX2(b.env, screen);
  ASSERT_FALSE(r.errs_nx);
  EXPECT_NE(r.why[3].error().code, ErrorCode::InUse);
  EXPECT_NE(r.why[3].error().message.find("ERRS.DB"), std::string::npos) << r.why[3].error().message;
  EXPECT_EQ(r.why[3].error().message.find("in use"), std::string::npos) << r.why[3].error().message;
  // A failure is not a skip, so skipped stays empty and no "Reindex Skipped" entry is made.
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile).back(), "TEST PERSON|Checked In ADAMS") << "not logged as done";
}

TEST_F(Rebuild, ThePackKeepsTheStatusOrderInStepWithTheNewRecordNumbers) {
  // The pack alone must already leave USER.N2 listing the three survivors by their new record
  // numbers.
  ASSERT_TRUE(BLD_INDEX1(b.env, screen));  // as if the next step were then skipped
  EXPECT_EQ(names_in_order(store::kUserN2File), (std::vector<std::string>{"ADAMS", "CLARK", "DAVIS"}));
}

TEST_F(Rebuild, StaleCopiesOfAnInterruptedPackAreRemoved) {
  { std::ofstream(b.path("USER.DB.pack4242")) << "half a table"; }
  ASSERT_TRUE(BLD_INDEX1(b.env, screen));
  EXPECT_FALSE(std::filesystem::exists(b.path("USER.DB.pack4242")));
  EXPECT_TRUE(std::filesystem::exists(b.path(store::kUserFile)));
}

TEST_F(Rebuild, RefusesAPersonWithoutTheRight) {
  b.st.user.MUSERADMN = false;
  // The rights check fails before the screen is used, and the table keeps all four records.
  EXPECT_EQ(ADMN_INDX(b.env, screen).error().code, ErrorCode::Denied);
  EXPECT_TRUE(screen.calls.empty());
  EXPECT_EQ(user_records(), 4u);
}

}  // namespace
}  // namespace tavlex::admin
