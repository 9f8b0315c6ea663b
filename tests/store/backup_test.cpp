/*
 * Checks that backup_data copies the board's eight table and index files into a new directory
 * under the destination, named from the board clock, and reports the bytes copied. The fixture
 * fixes the clock, adds two people and closes every table, so each test starts with nothing open.
 * The tests cover four things: a second backup in the same second getting a suffixed name, waiting
 * for a lock up to a bound in milliseconds, refusing when a file is missing or an upgrade is
 * pending, and rejecting a copy whose index does not verify. After each failure no backup
 * directory may remain.
 */
#include "store/backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/tables.h"
#include "support/board.h"

namespace tavlex::store {
namespace {

namespace fs = std::filesystem;

// Exactly these files must appear in a backup. The directory count check below also proves nothing
// else is copied.
const char* const kFiles[] = {"SYST.DB", "USER.DB", "USER.N1", "USER.N2", "ACTY.DB", "ACTY.NX", "ERRS.DB", "ERRS.NX"};

struct Backup : ::testing::Test {
  test::Board board;
  test::TempDir dest_dir;
  std::string dest = dest_dir.file("backups");

  void SetUp() override {
    // The fixed clock time set here is what the backup directory names in the first test are built
    // from.
    board.clock.set(util::Date::from_ymd(2026, 3, 4), 5, 6, 7);
    board.open_users();
    board.add_person("ANNA BERG");
    board.add_person("BRUNO COSTA", "O");
    // Closing everything puts the board in the state backup_data starts from, and the first test
    // checks it is back in that state afterwards.
    board.db.close_all();
  }
  // Sorted so that comparisons do not depend on the order the directory iterator returns.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dest)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Backup, CopiesTheEightFilesIntoANewlyNamedDirectory) {
  // The third argument is the lock-wait bound in milliseconds, as the elapsed-time check in the
  // next test shows.
  auto made = backup_data(board.env, dest, 1000);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(made->dir, dest + "/tavlex-20260304-050607");
  std::uint64_t bytes = 0;
  for (const char* f : kFiles) {
    EXPECT_EQ(test::read_file(made->dir + "/" + f), test::read_file(board.path(f))) << f;
    bytes += fs::file_size(board.path(f));
  }
  // The reported byte count is the sum of the source file sizes.
  EXPECT_EQ(made->bytes, bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(made->dir), fs::directory_iterator()), 8);
  // Only the permission bits are compared. The backup directory takes them from the data
  // directory.
  EXPECT_EQ(test::file_mode(made->dir) & 0777, test::file_mode(board.dir.str()) & 0777);
  EXPECT_FALSE(board.db.used()) << "the tables are closed again";

  // A second backup in the same second gets the next free name.
  auto again = backup_data(board.env, dest, 1000);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->dir, dest + "/tavlex-20260304-050607-2");
  EXPECT_EQ(entries(), (std::vector<std::string>{"tavlex-20260304-050607", "tavlex-20260304-050607-2"}));
}

TEST_F(Backup, WaitsForARecordLockAndGivesUpAfterTheBound) {
  // Another workstation holds a person's record: the file lock cannot be had.
  Session other;
  // A record lock held by another session keeps the file lock out (see the dbf lock test), so
  // backup_data cannot start.
  ASSERT_TRUE(other.use(board.path(kUserFile), kUserAlias));
  other.go_top();
  ASSERT_TRUE(other.rlock());
  const std::int64_t before = board.clock.monotonic_ms();
  auto made = backup_data(board.env, dest, 2000);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().code, ErrorCode::Locked);
  // The wait is measured on the board clock, so backup_data must sleep through that clock until
  // the bound has passed.
  EXPECT_GE(board.clock.monotonic_ms() - before, 2000);
  EXPECT_TRUE(entries().empty()) << "no scratch directory is left behind";

  // Let go during the wait: the backup goes ahead.
  int pauses = 0;
  // Wraps the board clock and runs a callback before each sleep. The third sleep releases the
  // other lock, so a pause count of exactly 3 shows the backup retries after each pause and stops
  // sleeping once the lock is free.
  struct Releasing final : util::Clock {
    util::Clock& inner;
    std::function<void()> on_sleep;
    Releasing(util::Clock& c, std::function<void()> f) : inner(c), on_sleep(std::move(f)) {}
    util::LocalTime now() override { return inner.now(); }
    void sleep_ms(std::int64_t ms) override {
      on_sleep();
      inner.sleep_ms(ms);
    }
    std::int64_t monotonic_ms() override { return inner.monotonic_ms(); }
  } clock(board.clock, [&] {
    if (++pauses == 3) other.unlock();
  });
  // This Env differs from board.env only in its clock, so only this call sees the wrapper.
  Env env{board.st, board.db, clock, board.pump};
  made = backup_data(env, dest, 2000);
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(pauses, 3);
  // And the other workstation's lock works again afterwards: nothing is left held.
  ASSERT_TRUE(other.rlock());
}

TEST_F(Backup, RefusesAnIncompleteDataDirectoryAndLeavesNothing) {
  // One index file and one table are each removed from a fresh board, and the error must name the
  // missing file.
  for (const char* missing : {"ERRS.NX", "USER.DB"}) {
    SCOPED_TRACE(missing);
    test::Board b;
    fs::remove(b.path(missing));
    auto made = backup_data(b.env, dest, 100);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().code, ErrorCode::NotFound);
    EXPECT_NE(made.error().message.find(missing), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(Backup, RefusesWhileAnUpgradeIsPending) {
  // The marker file only has to exist. Its content is irrelevant.
  std::ofstream(board.path(kSaveFile)) << "x";
  auto made = backup_data(board.env, dest, 100);
  ASSERT_FALSE(made.ok());
  EXPECT_NE(made.error().message.find("upgrade"), std::string::npos);
}

TEST_F(Backup, ACopyThatDoesNotVerifyIsNotNamedAsABackup) {
  // A stale index: the person's key in USER.N1 no longer matches the record.
  {
    std::fstream f(board.path(kUserFile), std::ios::in | std::ios::out | std::ios::binary);
    // Skips the USER header for 36 fields (32 bytes, 32 per descriptor, one terminator) and record
    // 1's deletion flag, so "ZZ" overwrites the first two bytes of the first field.
    f.seekp(static_cast<std::streamoff>(32 + 32 * 36 + 1 + 1));
    f.write("ZZ", 2);
  }
  auto made = backup_data(board.env, dest, 100);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().code, ErrorCode::Corrupt);
  EXPECT_NE(made.error().message.find("USER.N1"), std::string::npos) << made.error().message;
  // The unverified copy is removed rather than left under a backup name.
  EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace tavlex::store
