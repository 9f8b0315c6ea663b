// A report written straight to a file from the tables in a data directory.
#include "reports/report_file.h"

#include <gtest/gtest.h>

#include "reports/harness.h"
#include "store/tables.h"
#include "support/test_env.h"

namespace tavlex::reports::test {
namespace {

using store::OpenMode;
using store::Session;

// Creates every board table with its indexes in a temporary folder. It then adds three people, in
// neither name nor status order, and three activities. All tables are closed at the end, so each
// report opens its own.
class DataDir : public ::testing::Test, public tavlex::test::TestEnv {
 protected:
  void SetUp() override {
    // 09:41:37 prints as "09:41 AM" in the date line.
    clock.set(util::Date::from_ymd(1995, 6, 5), 9, 41, 37);
    st.settings.MSYSTNAME = util::padr("Acme Office", 30);
    st.MSHOW = util::build_slot_table("12");
    for (const store::TableDef& t : store::board_tables()) {
      ASSERT_TRUE(Session::create_table(dir.file(t.file), t.fields()).ok());
      ASSERT_TRUE(db.use(dir.file(t.file), t.alias, OpenMode::Exclusive));
      for (const store::IndexDef& i : t.indexes) ASSERT_TRUE(db.index_on(i.key, dir.file(i.file)).ok());
      db.close();
    }
    ASSERT_TRUE(db.use(dir.file(store::kUserFile), store::kUserAlias));
    ASSERT_TRUE(db.ord_list_add(dir.file(store::kUserN1File)).ok());
    ASSERT_TRUE(db.ord_list_add(dir.file(store::kUserN2File)).ok());
    for (const auto& [name, stat] : {std::pair{"BAKER", "I"}, {"ADAMS", "O"}, {"CROSS", "U"}}) {
      ASSERT_TRUE(db.append_blank());
      ASSERT_TRUE(store::write_user_defaults(db).ok());
      ASSERT_TRUE(db.put_c("USERNAME", name).ok());
      ASSERT_TRUE(db.put_c("USERSTAT", stat).ok());
      db.unlock();
    }
    ASSERT_TRUE(db.use(dir.file(store::kActyFile), store::kActyAlias));
    ASSERT_TRUE(db.ord_list_add(dir.file(store::kActyNxFile)).ok());
    for (const char* event : {"Checked In ADAMS", "Checked Out BAKER", "Printed In-Out Listing"}) {
      ASSERT_TRUE(db.append_blank());
      ASSERT_TRUE(db.put_c("ACTYNAME", event).ok());
      ASSERT_TRUE(db.put_c("SYSTTYPE", "WIN").ok());
      db.unlock();
    }
    db.close_all();
  }

  // The first `width` characters of each record line (after the empty line and the header).
  std::vector<std::string> first_column(const std::string& file, std::size_t skip, std::size_t from,
                                        std::size_t width) {
    std::vector<std::string> out;
    const auto lines = crlf_lines(slurp(file));
    for (std::size_t i = skip; i < lines.size(); ++i) out.push_back(util::trim(lines[i].substr(from, width)));
    return out;
  }

  FakeLog log;
};

TEST_F(DataDir, InOutListingByNameOrStatus) {
  st.print_options.heading1 = false;  // a switch changed earlier in the run is not used, nor changed
  for (const auto& [by_status, names] :
       {std::pair{false, std::vector<std::string>{"ADAMS", "BAKER", "CROSS"}}, {true, {"ADAMS", "CROSS", "BAKER"}}}) {
    ASSERT_TRUE(open_report_table(env, Kind::Tvlx, by_status).ok());
    const std::string out = dir.file(by_status ? "S.LOG" : "N.LOG");
    ASSERT_TRUE(report_to_file(env, {Kind::Tvlx, out, WidthSet::Default, by_status}, log, boxes).ok());
    const auto lines = crlf_lines(slurp(out));
    // Two headings, the date, the page line, the empty line, the column header and three records
    // make nine lines.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], util::padr("Acme Office", 40));
    EXPECT_EQ(lines[1], util::padr("In-Out Listing", 40));
    EXPECT_EQ(lines[2], "06/05/95 @ 09:41 AM");
    EXPECT_EQ(lines[3], "Page 1");
    EXPECT_EQ(first_column(out, 6, 0, 30), names);
  }
  EXPECT_FALSE(st.print_options.heading1);
  EXPECT_EQ(log.activities,
            (std::vector<std::string>{"Printed to File In-Out Listing", "Printed to File In-Out Listing"}));
}

TEST_F(DataDir, ActivityLogNewestFirstWithFullOrFittedWidths) {
  ASSERT_TRUE(open_report_table(env, Kind::Acty, false).ok());
  const struct {
    WidthSet widths;
    std::string header;
  } cases[] = {{WidthSet::Full, "App Description" + std::string(40, ' ') + "Date/Time"},
               {WidthSet::Fit, "App Description            Date/Time"}};
  for (const auto& c : cases) {
    const std::string out = dir.file("A.LOG");
    ASSERT_TRUE(report_to_file(env, {Kind::Acty, out, c.widths, false}, log, boxes).ok());
    const auto lines = crlf_lines(slurp(out));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5].substr(0, c.header.size()), c.header);
    // Read from offset 4 for 22 characters. The newest event, the one appended last, comes first.
    EXPECT_EQ(first_column(out, 6, 4, 22),
              (std::vector<std::string>{"Printed In-Out Listing", "Checked Out BAKER", "Checked In ADAMS"}));
  }
  // Printing the activity log to a file adds no activity.
  EXPECT_TRUE(log.activities.empty());
}

TEST_F(DataDir, MissingTableOrIndex) {
  // The error table is removed for the first open, and one of USER.DB's index files for the
  // second.
  std::filesystem::remove(dir.file(store::kErrsFile));
  std::filesystem::remove(dir.file(store::kUserN2File));
  const Status errs = open_report_table(env, Kind::Errs, false);
  ASSERT_FALSE(errs.ok());
  EXPECT_EQ(errs.error().message, "File Access Error: ERRS.DB");
  const Status user = open_report_table(env, Kind::User, false);
  ASSERT_FALSE(user.ok());
  EXPECT_NE(user.error().message.find("USER.N2"), std::string::npos);
  // After both failures, no table is left open in the session.
  EXPECT_FALSE(db.used());
}

}  // namespace
}  // namespace tavlex::reports::test
