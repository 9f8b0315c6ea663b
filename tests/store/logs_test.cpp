/*
 * Tests the record-lock retry and the activity and error log writers, using a Board that supplies
 * a fake clock, a message pump and open tables. REC_LOCK retries a record held by another Session,
 * sleeping on the board clock and pumping messages, and gives up after 5000 ms. LOGACTY and
 * LOGERRS add entries cut to their field widths, and read_log reads them back through the log
 * index, newest first. Writing a log must leave the board's work area, alias, record and order
 * unmoved, and must drop the entry without an error when logging is off or the log is held
 * exclusively elsewhere.
 */
#include "store/logs.h"

#include <gtest/gtest.h>

#include "store/tables.h"
#include "support/board.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

using test::Board;

// Reads every entry of a log through its index, newest first.
std::vector<std::vector<std::string>> read_log(Board& b, const char* file, const char* index,
                                               const std::vector<const char*>& fields) {
  // The log is opened in a Session of its own, so reading it never moves the board's work areas.
  Session db;
  db.set_deleted(true);
  EXPECT_TRUE(db.use(b.path(file), "DLOG", OpenMode::Shared));
  EXPECT_TRUE(db.ord_list_add(b.path(index)).ok());
  std::vector<std::vector<std::string>> rows;
  for (db.go_top(); !db.eof(); db.skip()) {
    std::vector<std::string> row;
    for (const char* f : fields)
      row.push_back(db.field_def(db.field_pos(f)).type == FieldType::Date ? db.get_d(f).dtos() : db.get_c(f));
    rows.push_back(row);
  }
  return rows;
}

TEST(RecLock, FreeRecordLocksAtOnce) {
  Board b;
  b.open_users();
  b.add_person("ANNA");
  EXPECT_TRUE(REC_LOCK(b.env));
  // With nothing holding the record, the lock succeeds without a single sleep on the clock.
  EXPECT_EQ(b.clock.slept_ms(), 0);
}

TEST(RecLock, HeldRecordGivesUpAfterAboutFiveSeconds) {
  Board b;
  b.open_users();
  b.add_person("ANNA");
  Session other;  // another workstation holding the record
  ASSERT_TRUE(other.use(b.path(kUserFile), kUserAlias, OpenMode::Shared));
  other.go_to(b.db.recno());
  ASSERT_TRUE(other.rlock());

  EXPECT_FALSE(REC_LOCK(b.env));
  // The wait is counted on the board clock, so the 5000 ms pass without real time, and the pump is
  // called several times along the way.
  EXPECT_EQ(b.clock.slept_ms(), 5000);
  EXPECT_GT(b.pump.calls, 5);  // the windows stay responsive while waiting
}

TEST(RecLock, RecordFreedDuringTheRetriesIsTaken) {
  Board b;
  b.open_users();
  b.add_person("ANNA");
  Session other;
  ASSERT_TRUE(other.use(b.path(kUserFile), kUserAlias, OpenMode::Shared));
  other.go_to(b.db.recno());
  ASSERT_TRUE(other.rlock());
  // The pump hook runs between retries. Once 2000 ms have passed on the clock it frees the record,
  // so a later retry succeeds before the 5000 ms limit.
  b.pump.hook = [&] {
    if (b.clock.slept_ms() >= 2000) other.unlock();
  };
  EXPECT_TRUE(REC_LOCK(b.env));
  EXPECT_GE(b.clock.slept_ms(), 2000);
  EXPECT_LT(b.clock.slept_ms(), 5000);
}

TEST(LogActy, WritesTheEntryCutToItsFields) {
  Board b;
  b.clock.set(util::Date::from_ymd(2026, 12, 12), 9, 41, 37);
  // "Checked Out " plus 45 letters makes 57 characters, which is cut to 50; the 60-character
  // comment is cut to 40.
  const std::string name45(45, 'N');
  LOGACTY(b.env, "Checked Out " + name45, std::string(60, 'c'));
  LOGACTY(b.env, "Checked In ANNA");
  const auto rows =
      read_log(b, kActyFile, kActyNxFile, {"USERNAME", "SYSTTYPE", "ACTYDATE", "ACTYTIME", "ACTYNAME", "COMMENTS"});
  ASSERT_EQ(rows.size(), 2u);
  // Newest first.
  EXPECT_EQ(util::rtrim(rows[0][4]), "Checked In ANNA");
  EXPECT_EQ(util::trim(rows[0][5]), "");
  EXPECT_EQ(rows[1][0], b.st.user.MUSERNAME);
  EXPECT_EQ(rows[1][1], "WIN");
  EXPECT_EQ(rows[1][2], "20261212");
  // Only hours and minutes are kept: 9:41:37 becomes 09:41.
  EXPECT_EQ(rows[1][3], "09:41");
  EXPECT_EQ(rows[1][4], ("Checked Out " + name45).substr(0, 50));
  EXPECT_EQ(rows[1][5], std::string(40, 'c'));
}

TEST(LogActy, SwitchedOffWritesNothing) {
  Board b;
  // Each switch gates only its own log, so both are turned off before the two writes.
  b.st.settings.MSYSTACTY = false;
  LOGACTY(b.env, "Checked In ANNA");
  b.st.settings.MSYSTERRS = false;
  LOGERRS(b.env, "Record Access Error: USER.DB");
  EXPECT_TRUE(read_log(b, kActyFile, kActyNxFile, {"ACTYNAME"}).empty());
  EXPECT_TRUE(read_log(b, kErrsFile, kErrsNxFile, {"ERRSNAME"}).empty());
}

TEST(LogErrs, WritesTheEntry) {
  Board b;
  b.clock.set(util::Date::from_ymd(2027, 1, 2), 14, 7, 59);
  LOGERRS(b.env, "Record Access Error: USER.DB");
  const auto rows = read_log(b, kErrsFile, kErrsNxFile, {"SYSTTYPE", "ERRSDATE", "ERRSTIME", "ERRSNAME"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "WIN");
  EXPECT_EQ(rows[0][1], "20270102");
  EXPECT_EQ(rows[0][2], "14:07");
  EXPECT_EQ(util::rtrim(rows[0][3]), "Record Access Error: USER.DB");
}

TEST(Logs, PersonTableStaysCurrentAndUnmoved) {
  Board b;
  b.open_users();
  b.add_person("ANNA");
  b.add_person("BRUNO");
  // The board is left on ANNA's record in order 1, so the checks below can show that both writers
  // restore the position.
  b.db.seek("ANNA");
  ASSERT_TRUE(b.db.found());
  const auto rec = b.db.recno();
  LOGACTY(b.env, "Checked In ANNA");
  LOGERRS(b.env, "Record Access Error: USER.DB");
  EXPECT_EQ(b.db.selected(), 1);
  EXPECT_EQ(b.db.alias(), kUserAlias);
  EXPECT_EQ(b.db.recno(), rec);
  EXPECT_EQ(b.db.index_ord(), 1);
}

TEST(Logs, ThousandEntriesListNewestFirst) {
  Board b;
  for (int i = 1; i <= 1000; ++i) LOGACTY(b.env, "Entry " + std::to_string(i));
  const auto rows = read_log(b, kActyFile, kActyNxFile, {"ACTYNAME"});
  ASSERT_EQ(rows.size(), 1000u);
  // Entry 1000 comes first because the log index orders the newest entry first.
  EXPECT_EQ(util::rtrim(rows.front()[0]), "Entry 1000");
  EXPECT_EQ(util::rtrim(rows.back()[0]), "Entry 1");
}

TEST(Logs, LogHeldExclusiveElsewhereDropsTheEntrySilently) {
  Board b;
  Session other;
  // An exclusive open by another Session keeps LOGACTY out. The entry is lost without an error,
  // and the board stays on work area 1.
  ASSERT_TRUE(other.use(b.path(kActyFile), kActyAlias, OpenMode::Exclusive));
  LOGACTY(b.env, "Checked In ANNA");
  other.close_all();
  EXPECT_TRUE(read_log(b, kActyFile, kActyNxFile, {"ACTYNAME"}).empty());
  EXPECT_EQ(b.db.selected(), 1);
}

}  // namespace
}  // namespace tavlex::store
