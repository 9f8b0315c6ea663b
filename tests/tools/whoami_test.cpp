/*
 * Tests the whoami verb, which prints the caller's name, taken from the KESTRIN.INI file in the
 * TAVLEX_WINDIR directory, and whether the board holds a record for it. Each run goes through
 * std::system with the network shell turned off, and its output is redirected to files in a
 * temporary directory and then read back. make_board builds a minimal board with one person, so
 * both answers can be checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "store/session.h"
#include "store/tables.h"
#include "support/tempdir.h"

namespace tavlex {
namespace {

// code is the exit status, or -1 when the program did not exit normally.
struct CtlRun {
  int code;
  std::string out, err;
};

// Runs tavlexctl with no network shell and KESTRIN.INI looked for in `windir`.
CtlRun ctl(const test::TempDir& tmp, const std::string& windir, const std::string& args) {
  // windir and the program path are single-quoted. args is not quoted, so the shell splits it into
  // separate arguments at its spaces.
  const std::string cmd = "env TAVLEX_NETWORK=none TAVLEX_WINDIR='" + windir + "' '" + test::bin_path("tavlexctl") +
                          "' " + args + " >'" + tmp.file("out") + "' 2>'" + tmp.file("err") + "'";
  const int status = std::system(cmd.c_str());
  // Reads a whole file into a string. A file that cannot be opened gives "".
  auto slurp = [](const std::string& p) {
    std::ifstream in(p);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(tmp.file("out")), slurp(tmp.file("err"))};
}

// A data directory with the system record and one person, JSMITH.
void make_board(const test::TempDir& data) {
  using store::Session;
  Session db;
  // The one session is reused: close_all ends the SYST.DB work before USER.DB is created. Both
  // indexes are built with index_on after JSMITH is written, so they cover the record.
  ASSERT_TRUE(Session::create_table(data.file("SYST.DB"), store::syst_fields()).ok());
  ASSERT_TRUE(db.use(data.file("SYST.DB"), "DSYST", store::OpenMode::Exclusive));
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(store::write_syst_defaults(db).ok());
  db.close_all();
  ASSERT_TRUE(Session::create_table(data.file("USER.DB"), store::user_fields()).ok());
  ASSERT_TRUE(db.use(data.file("USER.DB"), "DUSER", store::OpenMode::Exclusive));
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(store::write_user_defaults(db).ok());
  ASSERT_TRUE(db.put_c("USERNAME", "JSMITH").ok());
  ASSERT_TRUE(db.index_on(store::kUserN1Key, data.file("USER.N1")).ok());
  ASSERT_TRUE(db.index_on(store::kUserN2Key, data.file("USER.N2")).ok());
  db.close_all();
}

TEST(Whoami, NameFromTheInitialisationFileAndItsRecord) {
  test::TempDir data, win, tmp;
  make_board(data);
  const std::string ini = win.file("KESTRIN.INI");

  // The temporary stream is flushed and closed at the end of the statement, before tavlexctl reads
  // the file. "jsmith" is upper-cased to JSMITH and found. "Smith" becomes SMITH and still exits
  // 0, but with no record.
  std::ofstream(ini) << "[TAVLEX]\nUserName=jsmith\n";
  CtlRun r = ctl(tmp, win.str(), data.str() + " whoami");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "name: JSMITH\nrecord: yes\n");

  std::ofstream(ini) << "[TAVLEX]\nUserName=Smith\n";
  r = ctl(tmp, win.str(), data.str() + " whoami");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "name: SMITH\nrecord: no\n");
}

TEST(Whoami, NoNameIsAnInvalidLogin) {
  test::TempDir data, win, tmp;
  make_board(data);
  // With no KESTRIN.INI there is no name, so whoami exits 1 with "Invalid login!" and prints
  // nothing on standard output.
  CtlRun r = ctl(tmp, win.str(), data.str() + " whoami");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Invalid login!"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tavlex
