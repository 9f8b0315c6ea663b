// tavlexctl import and users, each run as its own process, for a caller who
// signs on as TESTER through the workstation's initialisation file.
#include <gtest/gtest.h>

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

TEST_F(PeopleVerbs, ANewBoardIsOpenThenOnlyAnAdministratorMayAct) {
  // No person yet: anyone may set the board up.
  ASSERT_EQ(ctl({"import", file("STAFF.TXT", "clerk\r\nboss\r\nCLERK\r\n")}), 0) << err;
  EXPECT_EQ(out, "2 added, 1 skipped\n");

  // Now TESTER is nobody on this board.
  EXPECT_EQ(ctl({"users"}), 1);
  EXPECT_NE(err.find("TESTER has no administrator rights"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(ctl({"import", file("MORE.TXT", "tester\n"), "--admin"}), 1);

  // Once TESTER is an administrator, both verbs act.
  Session s;
  ASSERT_TRUE(s.use(dir.file(store::kUserFile), "U"));
  ASSERT_TRUE(s.append_blank());
  ASSERT_TRUE(store::write_user_defaults(s).ok());
  ASSERT_TRUE(s.put_c("USERNAME", "TESTER").ok());
  ASSERT_TRUE(s.put_l("USERADMN", true).ok());
  s.close();
  ASSERT_TRUE(s.use(dir.file(store::kUserFile), "U", OpenMode::Exclusive));
  ASSERT_TRUE(s.index_on(store::kUserN1Key, dir.file(store::kUserN1File)).ok());
  ASSERT_TRUE(s.index_on(store::kUserN2Key, dir.file(store::kUserN2File)).ok());
  s.close();

  ASSERT_EQ(ctl({"import", file("MORE.TXT", "boss\nnew one\n"), "--admin", "--alter"}), 0) << err;
  EXPECT_EQ(out, "1 added, 1 skipped\n");
  ASSERT_EQ(ctl({"users"}), 0) << err;
  EXPECT_EQ(out,
            "User Name  Admin  Alt-for-All  LastDate  LastTime   Total\n"
            "BOSS       No     No           01/01/80  00:00          0\n"
            "CLERK      No     No           01/01/80  00:00          0\n"
            "NEW ONE    Yes    Yes          01/01/80  00:00          0\n"
            "TESTER     Yes    No             /  /                   0\n");
}

// Names are upper-cased as Unicode text, and the list keeps its columns in
// line for names with letters of more than one byte.
TEST_F(PeopleVerbs, UnicodeNamesImportUpperCasedAndListInLine) {
  ASSERT_EQ(ctl({"import", file("STAFF.TXT", "zo\u00eb m\u00fcller\ntester\nZO\u00cb M\u00dcLLER\n"), "--admin"}), 0)
      << err;
  EXPECT_EQ(out, "2 added, 1 skipped\n");
  ASSERT_EQ(ctl({"users"}), 0) << err;
  EXPECT_EQ(out,
            "User Name   Admin  Alt-for-All  LastDate  LastTime   Total\n"
            "TESTER      Yes    No           01/01/80  00:00          0\n"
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
