// The administration verbs of tavlexctl, run as processes for a caller named
// by the workstation's KESTRIN.INI.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/logs.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "util/text.h"

namespace tavlex {
namespace {

// Empty when the file cannot be opened.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class AdminVerbs : public ::testing::Test {
 protected:
  // Persons: TESTER (administrator unless told otherwise) and CLERK (not).
  void add_persons(bool tester_admin = true) {
    b.open_users();
    b.add_person("TESTER");
    // The seek finds the person by name in the people table's current order.
    ASSERT_TRUE(b.db.seek("TESTER"));
    ASSERT_TRUE(b.db.rlock());
    // The record is locked before writing, as the session requires for a shared table.
    ASSERT_TRUE(b.db.put_l("USERADMN", tester_admin).ok());
    b.db.unlock();
    b.add_person("CLERK");
    ASSERT_TRUE(b.db.seek("CLERK"));
    ASSERT_TRUE(b.db.rlock());
    ASSERT_TRUE(b.db.put_l("USERADMN", false).ok());
    // Closes everything, so the tavlexctl processes find both persons written and no record held.
    b.db.close_all();
  }

  // Writes the KESTRIN.INI again on every call, so `who` decides who the caller is. The paths are
  // single-quoted for the shell, but `args` is not quoted, so the shell expands it; one test
  // relies on this to pass control characters through $(printf ...).
  int tavlexctl(const std::string& args, const std::string& who = "tester") {
    std::filesystem::create_directories(b.dir.file("win"));
    std::ofstream(b.dir.file("win/KESTRIN.INI")) << "[TAVLEX]\nUserName=" << who << "\n";
    const std::string cmd = "TAVLEX_NETWORK=none TAVLEX_WINDIR='" + b.dir.file("win") + "' '" +
                            test::bin_path("tavlexctl") + "' '" + b.dir.str() + "' " + args + " >'" +
                            b.dir.file("stdout.txt") + "' 2>'" + b.dir.file("stderr.txt") + "'";
    const int rc = std::system(cmd.c_str());
    out = slurp(b.dir.file("stdout.txt"));
    err = slurp(b.dir.file("stderr.txt"));
    // -1 when the shell did not exit normally; otherwise the tool's exit code.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  std::vector<std::string> entries(const char* file, const char* field) {
    store::Session s;
    std::vector<std::string> v;
    if (!s.use(b.path(file), "L")) return {"cannot open"};
    // Each entry becomes "USERNAME|field", both trimmed, in record order.
    for (s.go_top(); !s.eof(); s.skip())
      v.push_back(util::trim(s.get_c("USERNAME")) + "|" + util::trim(s.get_c(field)));
    return v;
  }
  std::string syst(const char* field) {
    store::Session s;
    EXPECT_TRUE(s.use(b.path(store::kSystFile), "S"));
    // The first record, which is the one the setup verb writes.
    s.go_top();
    return util::trim(s.get_c(field));
  }

  test::Board b;
  std::string out, err;
};

TEST_F(AdminVerbs, SetupWritesBothRecordsPartsAndLogsAsTheDialogsDo) {
  add_persons();
  ASSERT_EQ(tavlexctl("setup --name 'Acme Office' --date GE --clock 24 --open off --absence '45 Minutes' "
                      "--interval 0 --auto off"),
            0)
      << err;
  EXPECT_EQ(syst("SYSTNAME"), "Acme Office");
  EXPECT_EQ(syst("SYSTDATE"), "GE");
  EXPECT_EQ(syst("SYSTTIME"), "24");
  EXPECT_EQ(syst("SYSTOPEN"), "F");
  // 45 minutes are stored as 0.75 (45 / 60).
  EXPECT_EQ(syst("SYSTINCR"), "0.75");
  EXPECT_EQ(syst("SYSTDATA"), "0");
  EXPECT_EQ(syst("SYSTAUTO"), "F");
  EXPECT_EQ(syst("SYSTHOME"), "T");
  EXPECT_EQ(entries(store::kActyFile, "ACTYNAME"),
            (std::vector<std::string>{"TESTER|Changed System Setup", "TESTER|Changed In-Out Setup"}));

  ASSERT_EQ(tavlexctl("setup"), 0);  // no options: the settings are printed, nothing is written
  EXPECT_NE(out.find("name\tAcme Office\n"), std::string::npos) << out;
  EXPECT_NE(out.find("absence\t45 Minutes\n"), std::string::npos) << out;
  // Still two entries: printing the settings logs nothing.
  EXPECT_EQ(entries(store::kActyFile, "ACTYNAME").size(), 2u);

  // Control characters: none is stored from the option, and one that another
  // program stored is printed as "?".
  ASSERT_EQ(tavlexctl("setup --name \"$(printf 'Acme\\n\\033[2JOffice')\""), 0) << err;
  // The newline and the escape character each become a space: "Acme", two spaces, then
  // "[2JOffice".
  EXPECT_EQ(syst("SYSTNAME"), "Acme  [2JOffice");
  {
    store::Session s;
    ASSERT_TRUE(s.use(b.path(store::kSystFile), "S"));
    s.go_top();
    ASSERT_TRUE(s.rlock());
    // Writes the control characters directly, past the tool's filter; the session closes at the
    // end of the block, which releases the lock.
    ASSERT_TRUE(s.put_c("SYSTNAME", "Acme\n\x1B[2J").ok());
  }
  ASSERT_EQ(tavlexctl("setup"), 0);
  // Each stored control character is printed as "?", and the name line is followed by the line for
  // "acty".
  EXPECT_NE(out.find("name\tAcme??[2J\nacty"), std::string::npos) << out;
}

TEST_F(AdminVerbs, WrongValuesAreUsageErrors) {
  add_persons();
  for (const char* args : {"setup --clock 13", "setup --date XX", "setup --open maybe", "setup --absence 9",
                           "setup --interval '7 Minutes'", "log acty --last x", "erase-log both", "log"}) {
    SCOPED_TRACE(args);
    // Exit code 2 marks a usage error. Nothing is logged, as the check below confirms.
    EXPECT_EQ(tavlexctl(args), 2);
  }
  EXPECT_TRUE(entries(store::kActyFile, "ACTYNAME").empty());
}

TEST_F(AdminVerbs, EveryVerbRefusesACallerWithoutTheRight) {
  add_persons();
  store::LOGACTY(b.env, "Checked In CLERK");
  // "clerk" is a person without the right; "stranger" is not in the people table at all.
  for (const char* who : {"clerk", "stranger"}) {
    const std::string report = " --file '" + b.dir.file("R.TXT") + "'";
    for (const std::string& args :
         {std::string("setup --name X"), std::string("reindex"), std::string("erase-log acty"), std::string("log acty"),
          "report acty" + report, "report errs" + report, "report user" + report}) {
      SCOPED_TRACE(std::string(who) + ": " + args);
      EXPECT_EQ(tavlexctl(args, who), 1);
      EXPECT_NE(err.find("Administrator rights"), std::string::npos) << err;
      EXPECT_TRUE(out.empty());
    }
  }
  // The board is unchanged: the default name, only the entry logged beforehand, and no report
  // file.
  EXPECT_EQ(syst("SYSTNAME"), "Network In-Out System");
  EXPECT_EQ(entries(store::kActyFile, "ACTYNAME"), std::vector<std::string>{"TEST PERSON|Checked In CLERK"});
  EXPECT_FALSE(std::filesystem::exists(b.dir.file("R.TXT")));
  // The in-out listing is everyone's.
  EXPECT_EQ(tavlexctl("report tvlx --file '" + b.dir.file("R.TXT") + "'", "clerk"), 0) << err;
}

TEST_F(AdminVerbs, ABoardWithNoPersonIsOpenToEveryCaller) {
  // No persons were added, so any caller may act; the log stores the caller's name in capitals.
  ASSERT_EQ(tavlexctl("setup --name 'New Office' --acty on", "someone"), 0) << err;
  EXPECT_EQ(syst("SYSTNAME"), "New Office");
  EXPECT_EQ(entries(store::kActyFile, "ACTYNAME"), std::vector<std::string>{"SOMEONE|Changed System Setup"});
}

// The right is read from the person table itself: an index that is damaged
// or shows nobody neither opens the board to everyone nor keeps the
// administrator from the rebuild that repairs it.
TEST_F(AdminVerbs, TheRightIsReadFromTheTableNotFromItsIndexes) {
  add_persons();
  store::LOGACTY(b.env, "Checked In CLERK");
  // Kept so the damaged index written later has the same size as the sound one.
  const std::uintmax_t n1_size = std::filesystem::file_size(b.path(store::kUserN1File));
  {
    // An index of nobody over USER.N1, while another workstation is in the
    // middle of changing both persons (so no check can put it right now).
    test::TempDir empty;
    // An index over an empty table in another directory, copied over USER.N1 below, so the index
    // shows nobody.
    ASSERT_TRUE(store::Session::create_table(empty.file("U.DB"), store::user_fields()).ok());
    store::Session e;
    ASSERT_TRUE(e.use(empty.file("U.DB"), "E", store::OpenMode::Exclusive));
    ASSERT_TRUE(e.index_on(store::kUserN1Key, empty.file("U.N1")).ok());
    e.close_all();
    store::Session other;
    ASSERT_TRUE(other.use(b.path(store::kUserFile), "DUSER"));
    // Both persons' records (1 and 2) are locked from another session while the false index is in
    // place.
    for (std::uint32_t r : {1u, 2u}) {
      other.go_to(r);
      ASSERT_TRUE(other.rlock());
    }
    std::filesystem::copy_file(empty.file("U.N1"), b.path(store::kUserN1File),
                               std::filesystem::copy_options::overwrite_existing);
    for (const char* who : {"clerk", "stranger"}) {
      // Refused even though the index lists no person, because the table itself has an
      // administrator.
      EXPECT_EQ(tavlexctl("erase-log acty", who), 1) << who;
      EXPECT_NE(err.find("Administrator rights"), std::string::npos) << err;
    }
    EXPECT_EQ(entries(store::kActyFile, "ACTYNAME"), std::vector<std::string>{"TEST PERSON|Checked In CLERK"});
  }
  // A damaged USER.N1 as long as a sound one: the board's tools say so, and the
  // administrator's rebuild repairs it.
  {
    std::ofstream f(b.path(store::kUserN1File), std::ios::binary | std::ios::trunc);
    // At least 4096 bytes; for example, a 2048-byte USER.N1 is replaced by 4096 'x' characters.
    f << std::string(n1_size < 4096 ? 4096 : n1_size, 'x');
  }
  EXPECT_EQ(tavlexctl("erase-log acty", "clerk"), 1);
  // Verbs that read through the index refuse with the damage message, even for the administrator.
  EXPECT_EQ(tavlexctl("list"), 1);
  EXPECT_NE(err.find("index USER.N1 damaged: run reindex"), std::string::npos) << err;
  EXPECT_EQ(tavlexctl("out clerk"), 1);
  EXPECT_NE(err.find("index USER.N1 damaged: run reindex"), std::string::npos) << err;
  ASSERT_EQ(tavlexctl("reindex"), 0) << err;
  ASSERT_EQ(tavlexctl("list"), 0) << err;
  // After the rebuild, both persons are listed in name order, CLERK before TESTER.
  EXPECT_EQ(out, "I | CLERK |  |  |  |\nI | TESTER |  |  |  |\n");
}

TEST_F(AdminVerbs, LogListsNewestFirst) {
  add_persons();
  for (int i = 1; i <= 5; ++i) store::LOGACTY(b.env, "Entry " + std::to_string(i), "comment " + std::to_string(i));
  // Five entries are logged; "--last 2" prints entries 5 and 4. The time is the fake clock's date
  // and time.
  ASSERT_EQ(tavlexctl("log acty --last 2"), 0) << err;
  EXPECT_EQ(out,
            "12/12/26\t09:00 AM\tWIN\tTEST PERSON\tEntry 5\tcomment 5\n"
            "12/12/26\t09:00 AM\tWIN\tTEST PERSON\tEntry 4\tcomment 4\n");
  ASSERT_EQ(tavlexctl("log errs"), 0);
  // The error log is empty, so nothing is printed and the exit code is still 0.
  EXPECT_EQ(out, "");
}

TEST_F(AdminVerbs, EraseAndReindexBesideAnotherWorkstation) {
  add_persons();
  store::LOGERRS(b.env, "Printer Setup Error");
  {
    // The worker keeps ERRS open from another process until it is killed when `other` goes out of
    // scope.
    test::Process other(test::bin_path("board_worker"), {b.dir.str(), "hold-open", store::kErrsFile, "shared", "30"});
    ASSERT_TRUE(other.wait_for_line("ready"));
    EXPECT_EQ(tavlexctl("erase-log errs"), 1);
    EXPECT_NE(err.find("nothing was erased"), std::string::npos) << err;
    EXPECT_EQ(entries(store::kErrsFile, "ERRSNAME"), std::vector<std::string>{"TEST PERSON|Printer Setup Error"});
  }
  ASSERT_EQ(tavlexctl("erase-log errs"), 0) << err;
  // Once the other process has ended, the erase succeeds and logs its own entry as the only one.
  EXPECT_EQ(entries(store::kErrsFile, "ERRSNAME"), std::vector<std::string>{"TESTER|Erased Error Log"});

  {
    test::Process other(test::bin_path("board_worker"), {b.dir.str(), "hold-open", store::kUserFile, "shared", "30"});
    ASSERT_TRUE(other.wait_for_line("ready"));
    EXPECT_EQ(tavlexctl("reindex"), 1);
    // With USER held by the other process, only the two log indexes are rebuilt, and the exit code
    // is 1.
    EXPECT_EQ(out, "ACTY.NX rebuilt\nERRS.NX rebuilt\n");
    EXPECT_NE(err.find("USER.N1 skipped"), std::string::npos) << err;
  }
  ASSERT_EQ(tavlexctl("reindex"), 0) << err;
  EXPECT_EQ(out, "USER.N1 rebuilt\nUSER.N2 rebuilt\nACTY.NX rebuilt\nERRS.NX rebuilt\n");
  // Two entries: the partial run that returned 1 logged one as well.
  EXPECT_EQ(entries(store::kActyFile, "ACTYNAME"),
            (std::vector<std::string>{"TESTER|Reindexed Databases", "TESTER|Reindexed Databases"}));
}

}  // namespace
}  // namespace tavlex
