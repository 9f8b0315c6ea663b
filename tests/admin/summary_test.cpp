/*
 * Tests gather_summary, which gives for USER.DB, SYST.DB, the activity log and ERRS.DB, in that
 * order, a record count and a size in bytes, and ADMN_SUMM, which shows that list in a
 * SummaryDialog to administrators only.
 */
#include "admin/summary.h"

#include <gtest/gtest.h>

#include "store/file.h"
#include "store/logs.h"
#include "store/tables.h"
#include "support/board.h"

namespace tavlex::admin {
namespace {

TEST(Summary, CountsIncludeDeletedRecordsAndSizesFollowTheHeader) {
  test::Board b;
  b.open_users();
  b.add_person("ANNA");
  b.add_person("BRUNO");
  ASSERT_TRUE(b.db.seek("BRUNO"));
  ASSERT_TRUE(b.db.rlock());
  ASSERT_TRUE(b.db.delete_record().ok());
  b.db.close_all();
  store::LOGACTY(b.env, "Checked In ANNA");

  const auto s = gather_summary(b.env);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].file, "USER.DB");
  // BRUNO is deleted but still counts, so USER.DB reports 2 records.
  EXPECT_EQ(s[0].records, 2u);
  EXPECT_EQ(s[1].file, "SYST.DB");
  EXPECT_EQ(s[1].records, 1u);
  EXPECT_EQ(s[2].records, 1u);
  EXPECT_EQ(s[3].file, "ERRS.DB");
  EXPECT_EQ(s[3].records, 0u);
  // An empty table is its header and the end-of-file mark.
  const std::uint64_t errs_header = 32 + 32 * 5 + 1;
  // ERRS.DB has 5 fields: 32 + 160 + 1 = 193 header bytes, plus 1 for the end mark, gives 194.
  EXPECT_EQ(s[3].bytes, errs_header + 1);
  const std::uint64_t user_header = 32 + 32 * 36 + 1, user_record = 1 + 392;
  // USER.DB has 36 fields, so 32 + 1152 + 1 = 1185 header bytes. Two records of 393 bytes each
  // plus the end mark give 1972.
  EXPECT_EQ(s[0].bytes, user_header + 2 * user_record + 1);
  EXPECT_FALSE(b.db.used());
}

TEST(Summary, TableHeldExclusiveElsewhereIsLeftOut) {
  test::Board b;
  store::Session other;
  // When one table is held exclusively, only its count is left out, and the remaining entries are
  // still filled.
  ASSERT_TRUE(other.use(b.path(store::kActyFile), store::kActyAlias, store::OpenMode::Exclusive));
  const auto s = gather_summary(b.env);
  EXPECT_FALSE(s[2].records.has_value());
  EXPECT_TRUE(s[0].records.has_value());
}

// Records how often show() was called and copies the last list, so a test can check both the
// refusal and the numbers.
class RecordingSummary final : public SummaryDialog {
 public:
  void show(const std::vector<TableSummary>& t) override {
    ++shows;
    tables = t;
  }
  int shows = 0;
  std::vector<TableSummary> tables;
};

TEST(Summary, TheProcedureShowsTheNumbersToAnAdministratorOnly) {
  test::Board b;
  RecordingSummary dialog;
  // A denied caller never reaches the dialog, and after rights are granted it is shown exactly
  // once.
  EXPECT_EQ(ADMN_SUMM(b.env, dialog).error().code, ErrorCode::Denied);
  EXPECT_EQ(dialog.shows, 0);
  b.st.user.MUSERADMN = true;
  ASSERT_TRUE(ADMN_SUMM(b.env, dialog).ok());
  ASSERT_EQ(dialog.shows, 1);
  EXPECT_EQ(dialog.tables[1].records, 1u);
  EXPECT_FALSE(b.db.used());
}

}  // namespace
}  // namespace tavlex::admin
