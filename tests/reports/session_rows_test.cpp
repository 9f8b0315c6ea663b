// The report over the table engine: controlling order, deleted records, and
// the work area's order and record left as found.
#include <gtest/gtest.h>

#include "reports/harness.h"
#include "reports/session_report.h"
#include "store/tables.h"
#include "support/tempdir.h"

namespace tavlex::reports::test {
namespace {

using store::OpenMode;
using store::Session;

// The indexes are built while the table is open exclusive. It is then reopened shared with both
// index files added to the order list, so order 1 and order 2 refer to them. Two of the four
// people are out with slots and dates, and BAKER is deleted.
class UserTableReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Session::create_table(dir.file(store::kUserFile), store::user_fields()).ok());
    ASSERT_TRUE(db.use(dir.file(store::kUserFile), store::kUserAlias, OpenMode::Exclusive));
    ASSERT_TRUE(db.index_on(store::kUserN1Key, dir.file(store::kUserN1File)).ok());
    ASSERT_TRUE(db.index_on(store::kUserN2Key, dir.file(store::kUserN2File)).ok());
    db.close_all();
    ASSERT_TRUE(db.use(dir.file(store::kUserFile), store::kUserAlias, OpenMode::Shared));
    ASSERT_TRUE(db.ord_list_add(dir.file(store::kUserN1File)).ok());
    ASSERT_TRUE(db.ord_list_add(dir.file(store::kUserN2File)).ok());
    // Appended out of name order, so the order of the written file comes from the index and not
    // from the record order.
    for (const char* name : {"DAVIS", "ADAMS", "CROSS", "BAKER"}) {
      ASSERT_TRUE(db.append_blank());
      ASSERT_TRUE(store::write_user_defaults(db).ok());
      ASSERT_TRUE(db.put_c("USERNAME", name).ok());
      const bool out = std::string(name) == "CROSS" || std::string(name) == "DAVIS";
      ASSERT_TRUE(db.put_c("USERSTAT", out ? "O" : "I").ok());
      if (out) {
        ASSERT_TRUE(db.put_n("TIMELEFT", 109).ok());
        ASSERT_TRUE(db.put_d("DATELEFT", util::Date::from_ymd(1995, 6, 5)).ok());
        ASSERT_TRUE(db.put_n("TIMEBACK", 157).ok());
        ASSERT_TRUE(db.put_d("DATEBACK", util::Date::from_ymd(1995, 6, 6)).ok());
      }
      db.unlock();
    }
    // BAKER is deleted: a report never sees it.
    db.set_order(1);
    ASSERT_TRUE(db.seek("BAKER"));
    ASSERT_TRUE(db.rlock());
    ASSERT_TRUE(db.delete_record().ok());
    db.unlock();
  }

  // Names in the first column of the written file, in order.
  std::vector<std::string> names_in(const std::string& file) {
    std::vector<std::string> out;
    for (const std::string& line : crlf_lines(slurp(file)))
      if (!line.empty() && line.rfind("Name", 0) != 0) out.push_back(util::trim(line.substr(0, 30)));
    return out;
  }

  // With only the last option on, the file holds just an empty line, the header and one line per
  // record. The report reads the real table through SessionRows.
  Status write(const std::string& file) {
    SessionRows rows(db);
    Harness h;
    h.st.print_options = {false, false, false, false, false, true};
    ReportEnv env{h.st, rows, h.clock, h.pump, h.boxes, h.dialogs, h.printer, h.log};
    Report r = new_report(h.st, Kind::Tvlx);
    r.file_name = file;
    return MAINPRINTF(env, r);
  }

  tavlex::test::TempDir dir;
  Session db;
};

// Under order 2 the out people, CROSS and DAVIS, come before ADAMS, and the deleted BAKER is
// absent. The order, the record number and a position that is not at end of file all survive the
// report.
TEST_F(UserTableReport, FollowsTheControllingOrderAndLeavesItAsFound) {
  db.set_order(2);  // by status: out first
  ASSERT_TRUE(db.seek("3ADAMS"));
  const std::uint32_t adams = db.recno();
  ASSERT_TRUE(write(dir.file("BYSTATUS.LOG")).ok());
  EXPECT_EQ(names_in(dir.file("BYSTATUS.LOG")), (std::vector<std::string>{"CROSS", "DAVIS", "ADAMS"}));
  EXPECT_EQ(db.index_ord(), 2);
  EXPECT_EQ(db.recno(), adams);
  EXPECT_FALSE(db.eof());

  db.set_order(1);
  // Starting past the last record, the report still writes all three names and leaves the table at
  // end of file.
  db.go_bottom();
  db.skip(1);  // past the last record
  ASSERT_TRUE(write(dir.file("BYNAME.LOG")).ok());
  EXPECT_EQ(names_in(dir.file("BYNAME.LOG")), (std::vector<std::string>{"ADAMS", "CROSS", "DAVIS"}));
  EXPECT_EQ(db.index_ord(), 1);
  EXPECT_TRUE(db.eof());
}

TEST_F(UserTableReport, FitToDataReadsTheTable) {
  SessionRows rows(db);
  Harness h;
  ReportEnv env{h.st, rows, h.clock, h.pump, h.boxes, h.dialogs, h.printer, h.log};
  // The longest visible name is 5, the out rows' time values fill 19, and no comments are stored,
  // so the last two widths fall back to 7.
  EXPECT_EQ(MAX_CALC(env, Kind::Tvlx), (Widths{5, 19, 19, 7, 7}));
  // The meter counts every record, the deleted one included: 3 done of 4 gives 75.
  EXPECT_EQ(h.dialogs.meter_values.back(), 75) << "3 visible of 4 records";
}

}  // namespace
}  // namespace tavlex::reports::test
