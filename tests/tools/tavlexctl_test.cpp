/*
 * Tests the tavlexctl verbs help, init, summary, verify and demo by running the built program as a
 * child process, with the board directory as the first argument. Exit codes follow one rule
 * throughout: 0 for success, 1 for a failure at run time, 2 for a usage error. Each test makes its
 * own TempDir. Some tests damage the tables directly with filesystem calls and then check what
 * verify reports. demo signs the tools on with an empty name before running the demo verb.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/file.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "util/text.h"

namespace tavlex {
namespace {

// The out and err pointers are optional. The defaults pass nullptr, and the callers that need the
// output give a string.
int ctl(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
  return test::run_program(test::bin_path("tavlexctl"), args, out, err);
}

// The twelve people of the demo, made by a caller without a name.
int demo(const test::TempDir& dir, const std::string& datadir) {
  // Signs on in dir's "nobody" file. datadir can be a different directory, so one TempDir can hold
  // several boards.
  test::sign_on_tools_as(dir.file("nobody"), "");
  return ctl({datadir, "demo"});
}

TEST(Tavlexctl, UsageAndHelp) {
  std::string out, err;
  // With no arguments, tavlexctl exits 2 and prints "Usage" on standard error. "--help" needs no
  // DATADIR, neither at the top level nor after a verb.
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

// Output that cannot be written (a full disk behind standard output) is a
// failure, never a success.
TEST(Tavlexctl, OutputThatCannotBeWrittenFails) {
  // Writes to /dev/full fail with "No space left on device", so the test is skipped where that
  // device is missing.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  test::TempDir dir;
  ASSERT_EQ(demo(dir, dir.file("board")), 0);
  // Both the help text and the listing must report the write failure. Each must exit 1 with the
  // exact message, not 0.
  for (const std::string& args : {std::string("--help"), dir.file("board") + " list"}) {
    const std::string command = test::bin_path("tavlexctl") + " " + args + " >/dev/full 2>" + dir.file("err");
    const int status = std::system(command.c_str());
    // WIFEXITED is checked first, so a death by signal is reported as such and not read as an exit
    // code.
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 1) << args;
    EXPECT_EQ(test::read_file(dir.file("err")), "tavlexctl: cannot write the output: No space left on device\n")
        << args;
  }
}

TEST(Tavlexctl, InitMakesTheBoardAndLeavesAnExistingTableAlone) {
  test::TempDir dir;
  // The first init makes the four tables and their four index files. A second init must leave
  // SYST.DB's modification time unchanged.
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
  // "SYST.DB/board" lies under a regular file, so the directory cannot be made and init exits 1.
  EXPECT_EQ(ctl({dir.file("SYST.DB/board"), "init"}, nullptr, &err), 1);
  EXPECT_NE(err.find("cannot make the directory"), std::string::npos) << err;
}

TEST(Tavlexctl, SummaryPrintsCountAndSizePerTable) {
  test::TempDir dir;
  ASSERT_EQ(ctl({dir.str(), "init"}), 0);
  std::string out;
  // Worked through: USER.DB is 32 + 1152 + 1 + 1 = 1186 bytes. SYST.DB holds its one 130-byte
  // record: 32 + 768 + 1 + 130 + 1 = 932. ACTY.DB is 226 bytes and ERRS.DB is 194. The tables are
  // printed in the order USER, SYST, ACTY, ERRS.
  ASSERT_EQ(ctl({dir.str(), "summary"}, &out), 0);
  // Header 32 + 32 fields + 1, records, the end mark.
  EXPECT_EQ(out, "USER.DB 0 " + std::to_string(32 + 32 * 36 + 1 + 1) + "\n" + "SYST.DB 1 " +
                     std::to_string(32 + 32 * 24 + 1 + (1 + 129) + 1) + "\n" + "ACTY.DB 0 " +
                     std::to_string(32 + 32 * 6 + 1 + 1) + "\n" + "ERRS.DB 0 " + std::to_string(32 + 32 * 5 + 1 + 1) +
                     "\n");
}

TEST(Tavlexctl, VerifyPassesOnASoundBoardAndNamesAStaleIndex) {
  test::TempDir dir;
  ASSERT_EQ(demo(dir, dir.file("board")), 0);
  const std::string board = dir.file("board");
  std::string out, err;
  ASSERT_EQ(ctl({board, "verify"}, &out, &err), 0) << err;
  // verify prints "ok" for each sound table, in the order SYST, USER, ACTY, ERRS.
  EXPECT_EQ(out, "SYST.DB ok\nUSER.DB ok\nACTY.DB ok\nERRS.DB ok\n");

  // Another program renames a person behind the indexes' back.
  {
    // Writes two bytes into record 1 at one byte past the end of USER.DB's header. The header size
    // is the same one that summary counts. The stream closes at the brace, so the bytes are on
    // disk before verify runs.
    std::fstream f(board + "/USER.DB", std::ios::in | std::ios::out | std::ios::binary);
    const std::size_t header = 32 + 32 * 36 + 1;
    f.seekp(static_cast<std::streamoff>(header + 1));
    f.write("ZZ", 2);
  }
  // Both indexes now file record 1 under a key that no longer matches it. verify exits 1, and
  // USER.DB drops out of the "ok" lines.
  ASSERT_EQ(ctl({board, "verify"}, &out, &err), 1);
  EXPECT_NE(err.find("USER.N1: record 1 is filed under a stale key"), std::string::npos) << err;
  EXPECT_NE(err.find("USER.N2: record 1"), std::string::npos) << err;
  EXPECT_EQ(out, "SYST.DB ok\nACTY.DB ok\nERRS.DB ok\n");
}

TEST(Tavlexctl, VerifyNamesATruncatedTableAndAMissingIndex) {
  test::TempDir dir;
  ASSERT_EQ(demo(dir, dir.str()), 0);
  const auto size = *store::file_size(dir.file("USER.DB"));
  // Cutting 100 bytes off the demo's 12-record table leaves 11 whole records. verify reports that
  // shortfall, and the deleted ERRS.NX, in the same run.
  std::filesystem::resize_file(dir.file("USER.DB"), size - 100);
  ASSERT_TRUE(store::erase_file(dir.file("ERRS.NX")).ok());
  std::string out, err;
  EXPECT_EQ(ctl({dir.str(), "verify"}, &out, &err), 1);
  EXPECT_NE(err.find("header says 12 records, but the file holds only 11"), std::string::npos) << err;
  EXPECT_NE(err.find("ERRS.NX"), std::string::npos) << err;
}

// The administrators of a board, read from the table.
std::vector<std::string> administrators(const std::string& dir) {
  // Collects, in record order, the names with either USERADMN or USERALTA set.
  store::Session s;
  std::vector<std::string> out;
  EXPECT_TRUE(s.use(dir + "/" + store::kUserFile, "U"));
  for (s.go_top(); !s.eof(); s.skip())
    if (s.get_l("USERADMN") || s.get_l("USERALTA")) out.push_back(util::trim(s.get_c("USERNAME")));
  return out;
}

// With no sign-on name, the first of the twelve demo people becomes the only administrator. With
// the name "visitor", that name is added, upper-cased, as the thirteenth person and is the only
// administrator. In both cases the SYST defaults give newcomers neither right.
TEST(Tavlexctl, TheDemoHasOneAdministratorWhoMadeIt) {
  test::TempDir dir;
  // No name to be found: the first of the twelve.
  test::sign_on_tools_as(dir.file("nobody"), "");
  std::string out;
  ASSERT_EQ(ctl({dir.file("a"), "demo"}, &out), 0);
  EXPECT_EQ(out, "The administrator of this board is ANNA BERG.\n");
  EXPECT_EQ(administrators(dir.file("a")), std::vector<std::string>{"ANNA BERG"});
  // Whoever made it, added as the thirteenth person.
  test::sign_on_tools_as(dir.file("win"), "visitor");
  ASSERT_EQ(ctl({dir.file("b"), "demo"}, &out), 0);
  EXPECT_EQ(out, "The administrator of this board is VISITOR.\n");
  EXPECT_EQ(administrators(dir.file("b")), std::vector<std::string>{"VISITOR"});
  ASSERT_EQ(ctl({dir.file("b"), "summary"}, &out), 0);
  EXPECT_EQ(out.substr(0, 11), "USER.DB 13 ");
  // New people on it get no rights unless given.
  store::Session s;
  ASSERT_TRUE(s.use(dir.file("b") + "/" + store::kSystFile, "S"));
  s.go_top();
  EXPECT_FALSE(s.get_l("SYSTADMN"));
  EXPECT_FALSE(s.get_l("SYSTALTA"));
}

TEST(Tavlexctl, DemoRefusesAnExistingBoard) {
  test::TempDir dir;
  ASSERT_EQ(demo(dir, dir.str()), 0);
  std::string out;
  ASSERT_EQ(ctl({dir.str(), "summary"}, &out), 0);
  EXPECT_EQ(out.substr(0, 11), "USER.DB 12 ");
  // A second demo on a board that already holds people exits 1.
  EXPECT_EQ(ctl({dir.str(), "demo"}), 1);
}

}  // namespace
}  // namespace tavlex

namespace tavlex {
namespace {

TEST(Tavlexctl, InitStandsAsideWhileAnUpgradeIsInterrupted) {
  test::TempDir dir;
  ASSERT_EQ(ctl({dir.str(), "init"}), 0);
  // A board whose USER.N2 is gone and that has a SAVE.DB beside the tables makes init exit 1 and
  // mention an upgrade. USER.N2 is left unrebuilt.
  ASSERT_TRUE(store::erase_file(dir.file("USER.N2")).ok());
  std::filesystem::copy_file(dir.file("USER.DB"), dir.file("SAVE.DB"));
  std::string err;
  EXPECT_EQ(ctl({dir.str(), "init"}, nullptr, &err), 1);
  EXPECT_NE(err.find("upgrade"), std::string::npos) << err;
  EXPECT_FALSE(store::file_exists(dir.file("USER.N2")));  // nothing rebuilt or packed
}

}  // namespace
}  // namespace tavlex
