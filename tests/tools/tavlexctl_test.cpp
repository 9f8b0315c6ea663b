#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/file.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace tavlex {
namespace {

int ctl(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
  return test::run_program(test::bin_path("tavlexctl"), args, out, err);
}

TEST(Tavlexctl, UsageAndHelp) {
  std::string out, err;
  EXPECT_EQ(ctl({}, nullptr, &err), 2);
  EXPECT_NE(err.find("Usage"), std::string::npos);
  EXPECT_EQ(ctl({"--help"}, &out), 0);
  for (const char* verb : {"init", "summary", "verify", "demo"}) {
    EXPECT_NE(out.find(verb), std::string::npos) << verb;
    std::string help;
    EXPECT_EQ(ctl({verb, "--help"}, &help), 0) << verb;
    EXPECT_NE(help.find("Usage: tavlexctl DATADIR"), std::string::npos) << verb;
  }
  test::TempDir dir;
  EXPECT_EQ(ctl({dir.str(), "no-such-verb"}), 2);
  EXPECT_EQ(ctl({dir.str(), "summary", "--bogus"}), 2);
}

TEST(Tavlexctl, InitMakesTheBoardAndLeavesAnExistingTableAlone) {
  test::TempDir dir;
  ASSERT_EQ(ctl({dir.str(), "init"}), 0);
  for (const char* f : {"SYST.DB", "USER.DB", "ACTY.DB", "ERRS.DB", "USER.N1", "USER.N2", "ACTY.NX", "ERRS.NX"})
    EXPECT_TRUE(store::file_exists(dir.file(f))) << f;
  const auto stamp = std::filesystem::last_write_time(dir.file("SYST.DB"));
  ASSERT_EQ(ctl({dir.str(), "init"}), 0);
  EXPECT_EQ(std::filesystem::last_write_time(dir.file("SYST.DB")), stamp);
  // A directory that is not there yet is made, with its parents.
  ASSERT_EQ(ctl({dir.file("new/board"), "init"}), 0);
  EXPECT_TRUE(store::file_exists(dir.file("new/board/USER.N2")));
  // One that cannot be made is a failure.
  std::string err;
  EXPECT_EQ(ctl({dir.file("SYST.DB/board"), "init"}, nullptr, &err), 1);
  EXPECT_NE(err.find("cannot make the directory"), std::string::npos) << err;
}

TEST(Tavlexctl, SummaryPrintsCountAndSizePerTable) {
  test::TempDir dir;
  ASSERT_EQ(ctl({dir.str(), "init"}), 0);
  std::string out;
  ASSERT_EQ(ctl({dir.str(), "summary"}, &out), 0);
  // Header 32 + 32 fields + 1, records, the end mark.
  EXPECT_EQ(out, "USER.DB 0 " + std::to_string(32 + 32 * 36 + 1 + 1) + "\n" +
                     "SYST.DB 1 " + std::to_string(32 + 32 * 24 + 1 + (1 + 129) + 1) + "\n" +
                     "ACTY.DB 0 " + std::to_string(32 + 32 * 6 + 1 + 1) + "\n" +
                     "ERRS.DB 0 " + std::to_string(32 + 32 * 5 + 1 + 1) + "\n");
}

TEST(Tavlexctl, VerifyPassesOnASoundBoardAndNamesAStaleIndex) {
  test::TempDir dir;
  ASSERT_EQ(ctl({dir.file("board"), "demo"}), 0);
  const std::string board = dir.file("board");
  std::string out, err;
  ASSERT_EQ(ctl({board, "verify"}, &out, &err), 0) << err;
  EXPECT_EQ(out, "SYST.DB ok\nUSER.DB ok\nACTY.DB ok\nERRS.DB ok\n");

  // Another program renames a person behind the indexes' back.
  {
    std::fstream f(board + "/USER.DB", std::ios::in | std::ios::out | std::ios::binary);
    const std::size_t header = 32 + 32 * 36 + 1;
    f.seekp(static_cast<std::streamoff>(header + 1));
    f.write("ZZ", 2);
  }
  ASSERT_EQ(ctl({board, "verify"}, &out, &err), 1);
  EXPECT_NE(err.find("USER.N1: record 1 is filed under a stale key"), std::string::npos) << err;
  EXPECT_NE(err.find("USER.N2: record 1"), std::string::npos) << err;
  EXPECT_EQ(out, "SYST.DB ok\nACTY.DB ok\nERRS.DB ok\n");
}

TEST(Tavlexctl, VerifyNamesATruncatedTableAndAMissingIndex) {
  test::TempDir dir;
  ASSERT_EQ(ctl({dir.str(), "demo"}), 0);
  const auto size = *store::file_size(dir.file("USER.DB"));
  std::filesystem::resize_file(dir.file("USER.DB"), size - 100);
  ASSERT_TRUE(store::erase_file(dir.file("ERRS.NX")).ok());
  std::string out, err;
  EXPECT_EQ(ctl({dir.str(), "verify"}, &out, &err), 1);
  EXPECT_NE(err.find("header says 12 records, but the file holds only 11"), std::string::npos) << err;
  EXPECT_NE(err.find("ERRS.NX"), std::string::npos) << err;
}

TEST(Tavlexctl, DemoRefusesAnExistingBoard) {
  test::TempDir dir;
  ASSERT_EQ(ctl({dir.str(), "demo"}), 0);
  std::string out;
  ASSERT_EQ(ctl({dir.str(), "summary"}, &out), 0);
  EXPECT_EQ(out.substr(0, 11), "USER.DB 12 ");
  EXPECT_EQ(ctl({dir.str(), "demo"}), 1);
}

}  // namespace
}  // namespace tavlex

namespace tavlex {
namespace {

TEST(Tavlexctl, InitStandsAsideWhileAnUpgradeIsInterrupted) {
  test::TempDir dir;
  ASSERT_EQ(ctl({dir.str(), "init"}), 0);
  ASSERT_TRUE(store::erase_file(dir.file("USER.N2")).ok());
  std::filesystem::copy_file(dir.file("USER.DB"), dir.file("SAVE.DB"));
  std::string err;
  EXPECT_EQ(ctl({dir.str(), "init"}, nullptr, &err), 1);
  EXPECT_NE(err.find("upgrade"), std::string::npos) << err;
  EXPECT_FALSE(store::file_exists(dir.file("USER.N2")));  // nothing rebuilt or packed
}

}  // namespace
}  // namespace tavlex
