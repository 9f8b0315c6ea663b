// tavlexctl report, run as its own process beside a workstation that has the
// person table open.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/tempdir.h"
#include "util/text.h"

namespace tavlex {
namespace {

using store::OpenMode;
using store::Session;

// Binary mode keeps the "\r\n" line ends the report checks compare against; a file that cannot be
// opened reads back as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every test starts with BAKER record-locked through `db`, so each tavlexctl run has to work
// beside another workstation that holds a record.
class ReportVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_board_tables(dir.str(), "24", "Acme Office");
    // The other workstation: the listing's table open, one person locked.
    ASSERT_TRUE(db.use(dir.file(store::kUserFile), store::kUserAlias));
    ASSERT_TRUE(db.ord_list_add(dir.file(store::kUserN1File)).ok());
    ASSERT_TRUE(db.ord_list_add(dir.file(store::kUserN2File)).ok());
    // BAKER is appended before ADAMS, so a report that lists ADAMS first has followed the name
    // order rather than the order of the records.
    for (const char* name : {"BAKER", "ADAMS"}) {
      ASSERT_TRUE(db.append_blank());
      ASSERT_TRUE(store::write_user_defaults(db).ok());
      ASSERT_TRUE(db.put_c("USERNAME", name).ok());
      ASSERT_TRUE(db.put_c("USERSTAT", "I").ok());
      // Releases each new record before the next append, so the only lock still held at the end of
      // SetUp is the one taken on BAKER below.
      db.unlock();
    }
    ASSERT_TRUE(db.seek("BAKER"));
    // This lock lasts as long as the fixture's `db`, through every report run in the test.
    ASSERT_TRUE(db.rlock());
  }

  // The caller signs on as TESTER through the workstation's initialisation file.
  int tavlexctl(const std::string& args) {
    std::filesystem::create_directories(dir.file("win"));
    // Rewritten on every call, so each run signs on as TESTER whatever an earlier step did.
    std::ofstream(dir.file("win/KESTRIN.INI")) << "[TAVLEX]\nUserName=tester\n";
    const std::string cmd = "TAVLEX_NETWORK=none TAVLEX_WINDIR='" + dir.file("win") + "' '" +
                            tavlex::test::bin_path("tavlexctl") + "' '" + dir.str() + "' report " + args + " 2>'" +
                            dir.file("stderr.txt") + "'";
    const int rc = std::system(cmd.c_str());
    // A run killed by a signal gives -1, which matches none of the expected exit codes 0, 1 or 2.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  // ACTIVITY.LOG or ERROR.LOG entries as "USERNAME|text", newest first.
  std::vector<std::string> log_entries(const char* file, const char* field) {
    Session s;
    std::vector<std::string> out;
    // A table that cannot be opened gives an entry that no expected list contains, so the
    // comparison fails instead of passing as empty.
    if (!s.use(dir.file(file), "L")) return {"cannot open"};
    for (s.go_top(); !s.eof(); s.skip())
      out.push_back(util::trim(s.get_c("USERNAME")) + "|" + util::trim(s.get_c(field)));
    return out;
  }

  tavlex::test::TempDir dir;
  Session db;
};

TEST_F(ReportVerb, WritesTheFileAndLogsWhileAnotherWorkstationHoldsARecord) {
  ASSERT_EQ(tavlexctl("tvlx --file '" + dir.file("out.log") + "' --widths fit"), 0) << slurp(dir.file("stderr.txt"));
  const std::string text = slurp(dir.file("out.log"));
  const std::string head = util::padr("Acme Office", 40) + "\r\n" + util::padr("In-Out Listing", 40) + "\r\n";
  // The office name and the report title each fill 40 columns, and the report begins with them.
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("Page 1\r\n\r\nName  Checked Out Due Back Comment Contact\r\nADAMS"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nBAKER"), std::string::npos);
  EXPECT_EQ(log_entries(store::kActyFile, "ACTYNAME"),
            std::vector<std::string>{"TESTER|Printed to File In-Out Listing"});
}

TEST_F(ReportVerb, ByStatusAndLogKinds) {
  ASSERT_TRUE(db.seek("ADAMS"));
  ASSERT_TRUE(db.rlock());
  ASSERT_TRUE(db.put_c("USERSTAT", "O").ok());
  db.unlock();
  ASSERT_EQ(tavlexctl("tvlx --by-status --file '" + dir.file("s.log") + "'"), 0) << slurp(dir.file("stderr.txt"));
  const std::string text = slurp(dir.file("s.log"));
  EXPECT_LT(text.find("\r\nADAMS"), text.find("\r\nBAKER"));
  // The log reports belong to the administration: TESTER needs the right.
  EXPECT_EQ(tavlexctl("acty --widths full --file '" + dir.file("a.log") + "'"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.log")));
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(store::write_user_defaults(db).ok());
  ASSERT_TRUE(db.put_c("USERNAME", "TESTER").ok());
  // From here the caller's name has an administrator's record, so the same request succeeds.
  ASSERT_TRUE(db.put_l("USERADMN", true).ok());
  db.unlock();
  ASSERT_EQ(tavlexctl("acty --widths full --file '" + dir.file("a.log") + "'"), 0) << slurp(dir.file("stderr.txt"));
  EXPECT_NE(slurp(dir.file("a.log")).find("Activity Log"), std::string::npos);
  // The one entry is the by-status in-out listing printed above; printing the activity log adds
  // none.
  EXPECT_EQ(log_entries(store::kActyFile, "ACTYNAME").size(), 1u) << "only the in-out listing is logged";
}

TEST_F(ReportVerb, FileThatCannotBeCreated) {
  // The folder `missing` does not exist, so the file cannot be created; the failure goes to the
  // error log, and nothing goes to the activity log.
  EXPECT_EQ(tavlexctl("tvlx --file '" + dir.file("missing/out.log") + "'"), 1);
  EXPECT_NE(slurp(dir.file("stderr.txt")).find("Print File Creation Error!"), std::string::npos);
  EXPECT_EQ(log_entries(store::kErrsFile, "ERRSNAME"),
            std::vector<std::string>{"TESTER|Print File Creation Error In-Out Listing"});
  EXPECT_TRUE(log_entries(store::kActyFile, "ACTYNAME").empty());
}

TEST_F(ReportVerb, WrongUsage) {
  // Each of these is a usage error and ends with exit code 2.
  for (const char* args : {"", "tvlx", "list --file x", "tvlx --file x --widths wide", "acty --by-status --file x",
                           "tvlx acty --file x"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(tavlexctl(args), 2);
  }
}

}  // namespace
}  // namespace tavlex
