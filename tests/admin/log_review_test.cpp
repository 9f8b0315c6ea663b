/*
 * Tests the log review without widgets. FakeReview stands in for the dialog: it counts its runs
 * and calls `during` with the log kind and the erase action, so a test can read LogRows or erase
 * while the review is open. ADMN_ACTY, ADMN_ERRS and review_log run the review, while ACTY_ERAS
 * and ERRS_ERAS erase once a confirm box, answered by FakeMessageBoxes, says yes.
 */
#include "admin/log_review.h"

#include <gtest/gtest.h>

#include "admin/fakes.h"
#include "store/logs.h"
#include "store/tables.h"
#include "support/board.h"

namespace tavlex::admin {
namespace {

using test::log_lines;

// Runs the review; `during` acts while the dialog is open (erase, read rows).
class FakeReview final : public LogReviewDialog {
 public:
  std::function<void(LogKind, const std::function<void()>&)> during;
  int runs = 0;
  // Only counts the run and hands control to `during`; with no `during` set, the review closes at
  // once.
  void run(LogKind kind, const std::function<void()>& erase) override {
    ++runs;
    if (during) during(kind, erase);
  }
};

class LogReview : public ::testing::Test {
 protected:
  void SetUp() override { b.st.user.MUSERADMN = true; }
  void add_entries(int n) {
    for (int i = 1; i <= n; ++i) store::LOGACTY(b.env, "Entry " + std::to_string(i));
  }
  test::Board b;
  test::FakeMessageBoxes boxes;
};

TEST_F(LogReview, NewestEntryIsTheFirstRowAndTheOldestTheLast) {
  // 1000 entries: row 130 is entry 1000 − 130 = 870, and the three rows read lie in three
  // different blocks.
  add_entries(1000);
  FakeReview dialog;
  std::vector<std::string> seen;
  dialog.during = [&](LogKind, const std::function<void()>&) {
    LogRows rows(b.env, LogKind::Acty);
    ASSERT_EQ(rows.count(), 1000);
    seen.push_back(util::trim(rows.at(0).description));
    seen.push_back(util::trim(rows.at(999).description));
    seen.push_back(util::trim(rows.at(130).description));  // second block
    EXPECT_EQ(util::trim(rows.at(0).user), "TEST PERSON");
    EXPECT_EQ(rows.at(0).date, "12/12/26");
    EXPECT_EQ(rows.at(0).time, "09:00 AM");
    EXPECT_EQ(rows.at(0).app, "WIN");
    EXPECT_LE(rows.reads(), 3u * LogRows::kBlock);  // only the blocks asked for
  };
  ASSERT_TRUE(ADMN_ACTY(b.env, dialog, boxes).ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"Entry 1000", "Entry 1", "Entry 870"}));
  // Once the review has returned, nothing may be left in use.
  EXPECT_FALSE(b.db.used());
}

TEST_F(LogReview, AnEmptyLogGetsOneBlankEntryThatStays) {
  FakeReview dialog;
  int rows_seen = -1;
  dialog.during = [&](LogKind, const std::function<void()>&) {
    LogRows rows(b.env, LogKind::Errs);
    rows_seen = rows.count();
    // The single row of an empty log is a blank entry written on opening, and it is still in the
    // file afterwards.
    EXPECT_EQ(util::trim(rows.at(0).description), "");
  };
  ASSERT_TRUE(ADMN_ERRS(b.env, dialog, boxes).ok());
  EXPECT_EQ(rows_seen, 1);
  EXPECT_EQ(log_lines(b.dir.str(), store::kErrsFile), std::vector<std::string>{"|"});
}

TEST_F(LogReview, ErasingLeavesOnlyTheRecordOfTheErasureInThatSameLog) {
  add_entries(5);
  store::LOGERRS(b.env, "Record Access Error: USER.DB");
  for (const LogKind kind : {LogKind::Acty, LogKind::Errs}) {
    FakeReview dialog;
    int after = -1;
    std::string first;
    dialog.during = [&](LogKind k, const std::function<void()>& erase) {
      // Yes is queued for the confirm box, and the erase runs inside the review; a fresh LogRows
      // then sees only the record of the erasure.
      boxes.answers = {true};
      erase();
      LogRows rows(b.env, k);  // the log is open again in the current area
      after = rows.count();
      first = util::trim(rows.at(0).description);
    };
    ASSERT_TRUE(review_log(b.env, kind, dialog, boxes).ok());
    EXPECT_EQ(after, 1);
    EXPECT_EQ(first, kind == LogKind::Acty ? "Erased Activity Log" : "Erased Error Log");
  }
  // The loop ends with the error log, so the last box shown is that log's confirm box.
  EXPECT_EQ(boxes.shown.back().text, "Erase the Error Log?");
  EXPECT_EQ(boxes.shown.back().title, "Confirm");
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile), std::vector<std::string>{"TEST PERSON|Erased Activity Log"});
  EXPECT_EQ(log_lines(b.dir.str(), store::kErrsFile), std::vector<std::string>{"TEST PERSON|Erased Error Log"});
}

TEST_F(LogReview, ErasingWithActivityLoggingOffLeavesTheLogEmpty) {
  add_entries(3);
  b.st.settings.MSYSTACTY = false;
  ASSERT_TRUE(open_log(b.env, LogKind::Acty));
  boxes.answers = {true};
  ASSERT_TRUE(ACTY_ERAS(b.env, boxes).ok());
  LogRows rows(b.env, LogKind::Acty);
  // With activity logging off, the erasure itself is not logged, so no rows are left; the log
  // stays open under the same alias and index order.
  EXPECT_EQ(rows.count(), 0);
  EXPECT_EQ(b.db.alias(), "DACTY");
  EXPECT_EQ(b.db.index_ord(), 1);
}

TEST_F(LogReview, NoOrAnotherWorkstationKeepTheLog) {
  add_entries(3);
  ASSERT_TRUE(open_log(b.env, LogKind::Acty));
  boxes.answers = {false};
  // Answering No returns Cancelled; a second session holding the file open makes the erase return
  // InUse, and the three entries survive both.
  EXPECT_EQ(ACTY_ERAS(b.env, boxes).error().code, ErrorCode::Cancelled);
  {
    store::Session other;  // another administrator reviewing the same log
    ASSERT_TRUE(other.use(b.path(store::kActyFile), "O"));
    boxes.answers = {true};
    EXPECT_EQ(ACTY_ERAS(b.env, boxes).error().code, ErrorCode::InUse);
  }
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile).size(), 3u);
  EXPECT_TRUE(log_lines(b.dir.str(), store::kErrsFile).empty());
  EXPECT_TRUE(b.db.used());  // still open for the review
}

TEST_F(LogReview, AnUnopenableLogShowsNothingAndAPersonWithoutTheRightIsRefused) {
  FakeReview dialog;
  {
    store::Session other;
    ASSERT_TRUE(other.use(b.path(store::kActyFile), "O", store::OpenMode::Exclusive));
    // When another session holds the file exclusively, the review returns ok without ever running
    // the dialog.
    ASSERT_TRUE(ADMN_ACTY(b.env, dialog, boxes).ok());
  }
  EXPECT_EQ(dialog.runs, 0);
  b.st.user.MUSERADMN = false;
  // Without the right, both review and erase return Denied, and no box is shown.
  EXPECT_EQ(ADMN_ACTY(b.env, dialog, boxes).error().code, ErrorCode::Denied);
  EXPECT_EQ(ERRS_ERAS(b.env, boxes).error().code, ErrorCode::Denied);
  EXPECT_EQ(dialog.runs, 0);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace tavlex::admin
