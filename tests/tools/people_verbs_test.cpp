// tavlexctl import and users, each run as its own process, for a caller who
// signs on as TESTER through the workstation's initialisation file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace tavlex {
namespace {

namespace fs = std::filesystem;
using store::OpenMode;
using store::Session;

class PeopleVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_board_tables(dir.str(), "24");
    test::sign_on_tools_as(dir.file("win"), "tester");
  }

  std::string file(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
    return dir.file(name);
  }

  int ctl(std::vector<std::string> args) {
    args.insert(args.begin(), dir.str());
    out.clear();
    err.clear();
    return test::run_program(test::bin_path("tavlexctl"), args, &out, &err);
  }

  test::TempDir dir;
  Session db;
  std::string out, err;
};

TEST_F(PeopleVerbs, OnANewBoardTheCallerBecomesItsAdministratorThenOnlyAnAdministratorMayAct) {
  // No person yet: the caller who sets the board up becomes its first person,
  // and its administrator, before the names are imported.
  ASSERT_EQ(ctl({"import", file("STAFF.TXT", "clerk\r\nboss\r\nCLERK\r\n")}), 0) << err;
  EXPECT_EQ(out, "2 added, 1 skipped\n");
  EXPECT_NE(err.find("TESTER is the first person on this board"), std::string::npos) << err;

  // CLERK is on the board without the right.
  test::sign_on_tools_as(dir.file("win2"), "clerk");
  EXPECT_EQ(ctl({"users"}), 1);
  EXPECT_NE(err.find("CLERK has no administrator rights"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(ctl({"import", file("MORE.TXT", "clerk2\n"), "--admin", "on"}), 1);

  // TESTER, the administrator, acts; new people get the installation's rights
  // for new people (none, on a new installation) unless the options say otherwise.
  test::sign_on_tools_as(dir.file("win"), "tester");
  ASSERT_EQ(ctl({"import", file("MORE.TXT", "boss\nnew one\n"), "--admin", "on", "--alter", "on"}), 0) << err;
  EXPECT_EQ(out, "1 added, 1 skipped\n");
  ASSERT_EQ(ctl({"users"}), 0) << err;
  EXPECT_EQ(out,
            "User Name  Admin  Alt-for-All  LastDate  LastTime   Total\n"
            "BOSS       No     No           01/01/80  00:00          0\n"
            "CLERK      No     No           01/01/80  00:00          0\n"
            "NEW ONE    Yes    Yes          01/01/80  00:00          0\n"
            "TESTER     Yes    Yes          01/01/80  00:00          0\n");
}

TEST_F(PeopleVerbs, ImportedPeopleGetTheInstallationsRightsUnlessTold) {
  ASSERT_EQ(ctl({"users", "add", "tester"}), 0) << err;
  ASSERT_EQ(ctl({"setup", "--admin", "on", "--alter", "on"}), 0) << err;
  ASSERT_EQ(ctl({"import", file("A.TXT", "both\n")}), 0) << err;
  ASSERT_EQ(ctl({"import", file("B.TXT", "neither\n"), "--admin", "off", "--alter", "off"}), 0) << err;
  ASSERT_EQ(ctl({"setup", "--admin", "off", "--alter", "off"}), 0) << err;
  ASSERT_EQ(ctl({"import", file("C.TXT", "none\n")}), 0) << err;
  ASSERT_EQ(ctl({"import", file("D.TXT", "admin only\n"), "--admin", "on"}), 0) << err;
  ASSERT_EQ(ctl({"users"}), 0) << err;
  EXPECT_EQ(out,
            "User Name   Admin  Alt-for-All  LastDate  LastTime   Total\n"
            "ADMIN ONLY  Yes    No           01/01/80  00:00          0\n"
            "BOTH        Yes    Yes          01/01/80  00:00          0\n"
            "NEITHER     No     No           01/01/80  00:00          0\n"
            "NONE        No     No           01/01/80  00:00          0\n"
            "TESTER      Yes    Yes          01/01/80  00:00          0\n");
  for (const char* bad : {"maybe", "yes"}) EXPECT_EQ(ctl({"import", file("E.TXT", "x\n"), "--admin", bad}), 2);
  EXPECT_EQ(ctl({"import", file("E.TXT", "x\n"), "--alter"}), 2) << "a value is needed";
}

// Names are upper-cased as Unicode text, and the list keeps its columns in
// line for names with letters of more than one byte.
TEST_F(PeopleVerbs, UnicodeNamesImportUpperCasedAndListInLine) {
  ASSERT_EQ(ctl({"import", file("STAFF.TXT", "zo\u00eb m\u00fcller\ntester\nZO\u00cb M\u00dcLLER\n"), "--admin", "on"}),
            0)
      << err;
  // The caller, the first person of a new board, was made its administrator
  // before the import.
  EXPECT_EQ(out, "1 added, 2 skipped\n");
  ASSERT_EQ(ctl({"users"}), 0) << err;
  EXPECT_EQ(out,
            "User Name   Admin  Alt-for-All  LastDate  LastTime   Total\n"
            "TESTER      Yes    Yes          01/01/80  00:00          0\n"
            "ZO\u00cb M\u00dcLLER  Yes    No           01/01/80  00:00          0\n");
}

TEST_F(PeopleVerbs, FilesThatCannotBeImported) {
  EXPECT_EQ(ctl({"import", dir.file("NOPE.TXT")}), 1);
  EXPECT_NE(err.find("Import File Not Found!"), std::string::npos) << err;
  EXPECT_EQ(ctl({"import", file("WIDE.TXT", std::string("\xFF\xFE"
                                                        "A\0N\0N\0",
                                                        8))}),
            1);
  EXPECT_NE(err.find("Not a text file"), std::string::npos) << err;
  // A directory or a pipe is not a file of names: said at once, never waited on.
  fs::create_directory(dir.file("ADIR"));
  ASSERT_EQ(::mkfifo(dir.file("PIPE").c_str(), 0600), 0);
  for (const auto& [path, what] :
       {std::pair{dir.file("ADIR"), "is a directory"}, std::pair{dir.file("PIPE"), "is not a regular file"}}) {
    test::RunOptions o;
    o.timeout_ms = 20000;
    EXPECT_EQ(test::run_program(test::bin_path("tavlexctl"), {dir.str(), "import", path}, o, &out, &err), 1) << path;
    EXPECT_NE(err.find(what), std::string::npos) << err;
  }
  // None of these changed the board (its first person is made only by an import that runs).
  EXPECT_EQ(ctl({"users"}), 0) << err;
  EXPECT_EQ(out, "User Name  Admin  Alt-for-All  LastDate  LastTime   Total\n");
  // A line in another encoding is left out and reported; the rest imports.
  EXPECT_EQ(ctl({"import", file("LATIN.TXT", "ANNA\nM\xFCLLER\n")}), 0);
  EXPECT_EQ(out, "1 added, 0 skipped\n");
  EXPECT_NE(err.find("1 lines rejected"), std::string::npos) << err;
  EXPECT_EQ(ctl({"import"}), 2);
}

// The buttons of the user management dialog, as actions of the verb.
TEST_F(PeopleVerbs, AddChangeAndDeleteAPerson) {
  ASSERT_EQ(ctl({"users", "add", "tester"}), 0) << err;  // the first person, on an open board
  EXPECT_EQ(out, "Added User TESTER\n");
  ASSERT_EQ(ctl({"users", "add", "Anna", "Berg", "--code", "pin", "--alter", "off"}), 0) << err;
  EXPECT_EQ(ctl({"users", "add", "ANNA BERG"}), 1);
  EXPECT_EQ(err, "tavlexctl: Duplicate Entry!\n");
  ASSERT_EQ(ctl({"users", "change", "anna berg", "--name", "Anna Bergman", "--admin", "off"}), 0) << err;
  EXPECT_EQ(out, "Edited User ANNA BERGMAN\n");
  ASSERT_EQ(ctl({"users"}), 0) << err;
  EXPECT_EQ(out,
            "User Name     Admin  Alt-for-All  LastDate  LastTime   Total\n"
            "ANNA BERGMAN  No     No           01/01/80  00:00          0\n"
            "TESTER        Yes    Yes          01/01/80  00:00          0\n");
  ASSERT_EQ(ctl({"users", "delete", "Anna", "Bergman"}), 0) << err;
  EXPECT_EQ(out, "Deleted User ANNA BERGMAN\n");
  EXPECT_EQ(ctl({"users", "delete", "Anna", "Bergman"}), 1);
  EXPECT_NE(err.find("no person named 'ANNA BERGMAN'"), std::string::npos) << err;

  EXPECT_EQ(ctl({"users", "rename", "TESTER"}), 2);
  EXPECT_EQ(ctl({"users", "delete", "TESTER", "--admin", "on"}), 2);
  EXPECT_EQ(ctl({"users", "add", "X", "--admin", "maybe"}), 2);
  EXPECT_EQ(ctl({"users", "--name", "X"}), 2);
}

}  // namespace
}  // namespace tavlex
