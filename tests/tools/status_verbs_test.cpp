// tavlexctl out, in and list, each run as its own process on a board that
// another workstation may hold records of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "util/text.h"

namespace tavlex {
namespace {

using store::OpenMode;
using store::Session;

// The fixture gives each test its own board in a temporary directory, with three people who all
// start checked in. It runs tavlexctl as a child process, signed on as TESTER, and reads the
// results back through its own sessions. make_board_tables receives "24" exactly as the board
// setup passes it.
class StatusVerbs : public ::testing::Test {
 protected:
  // BAKER is added first, so BAKER is record 1, which the raw-write tests rely on. Adding ADAMS
  // after BAKER means name order and record order differ, so the listing tests prove that entries
  // are sorted. Only ADAMS has a private code.
  void SetUp() override {
    test::make_board_tables(dir.str(), "24");
    add("BAKER");
    add("ADAMS", "Secret");
    add("CLARK");
    // The caller signs on as TESTER, who has no record.
    test::sign_on_tools_as(dir.file("win"), "tester");
  }

  // Appends one person through a session that has USER.N1 and USER.N2 on its order list, so the
  // append also files the new record in both indexes. The defaults are written before the named
  // fields, so those fields override them. Each ASSERT_ returns from this void helper on failure,
  // and the test goes on without that person.
  void add(const std::string& name, const std::string& code = "", bool alter = false) {
    Session s;
    ASSERT_TRUE(s.use(dir.file(store::kUserFile), store::kUserAlias));
    // Without both indexes on the list, the record would be missing from USER.N1 and USER.N2. A
    // later seek by name would then fail, and so would a listing by status.
    ASSERT_TRUE(s.ord_list_add(dir.file(store::kUserN1File)).ok());
    ASSERT_TRUE(s.ord_list_add(dir.file(store::kUserN2File)).ok());
    ASSERT_TRUE(s.append_blank());
    ASSERT_TRUE(store::write_user_defaults(s).ok());
    ASSERT_TRUE(s.put_c("USERNAME", name).ok());
    ASSERT_TRUE(s.put_c("USERSTAT", "I").ok());
    ASSERT_TRUE(s.put_c("USERCODE", code).ok());
    ASSERT_TRUE(s.put_l("USERALTA", alter).ok());
    // Gives up this session's hold on the new record, so that tavlexctl, run later as another
    // process, is not refused access to it.
    s.unlock();
  }

  // Arguments are taken by value, so putting the board directory in front as the first argument
  // leaves the caller's list alone. out and err are cleared, so after each call they hold only
  // that run's output. The exit code is returned.
  int ctl(std::vector<std::string> args) {
    args.insert(args.begin(), dir.str());
    out.clear();
    err.clear();
    return test::run_program(test::bin_path("tavlexctl"), args, &out, &err);
  }

  // Fields of a person, as another workstation reads them, joined by '|'.
  std::string person(const std::string& name, std::vector<const char*> fields) {
    Session s;
    s.set_deleted(true);
    EXPECT_TRUE(s.use(dir.file(store::kUserFile), "PEEK"));
    EXPECT_TRUE(s.ord_list_add(dir.file(store::kUserN1File)).ok());
    if (!s.seek(name)) return "<none>";
    std::string r;
    for (const char* f : fields) {
      // Date fields go through dtos, and numbers are cut to int. After trimming, a blank date is
      // "" and an empty time is "0". An "in" therefore reads as "I||0||0||".
      const auto type = s.field_def(s.field_pos(f)).type;
      std::string v = type == store::FieldType::Date      ? s.get_d(f).dtos()
                      : type == store::FieldType::Numeric ? std::to_string(static_cast<int>(s.get_n(f)))
                                                          : s.get_c(f);
      r += (r.empty() ? "" : "|") + util::trim(v);
    }
    return r;
  }
  // "USERNAME|text|comment" of every entry of a log, oldest first.
  std::vector<std::string> log(const char* file, const char* field) {
    // Opens the log without an index, so go_top and skip walk it in record order, oldest first. A
    // log file that cannot be opened gives an empty list, the same as a log with no entries.
    Session s;
    std::vector<std::string> r;
    if (!s.use(dir.file(file), "L")) return r;
    for (s.go_top(); !s.eof(); s.skip()) {
      std::string e = util::trim(s.get_c("USERNAME")) + "|" + util::trim(s.get_c(field));
      // A comment is added only when the table has a COMMENTS field. This is why activity entries
      // have three parts and error entries have two.
      if (s.field_pos("COMMENTS")) e += "|" + util::trim(s.get_c("COMMENTS"));
      r.push_back(e);
    }
    return r;
  }
  // Reads lastrec from USER.DB to count the people on the board.
  std::uint32_t people() {
    Session s;
    EXPECT_TRUE(s.use(dir.file(store::kUserFile), "PEEK"));
    return s.lastrec();
  }

  test::TempDir dir;
  Session db;
  std::string out, err;
};

// "--back 23:55" is stored as slot 12*23 + 55/5 + 1 = 288. "--for 0" makes the back date and time
// equal to the left ones. "in" then blanks every field except the status. Each change is logged
// under the caller's name, TESTER.
TEST_F(StatusVerbs, OutAndInWriteAndLogAsTheDialogsDo) {
  ASSERT_EQ(ctl({"out", "baker", "--comment", "Lunch", "--back", "23:55"}), 0) << err;
  EXPECT_EQ(out, "Checked Out BAKER\n");
  const std::string rec = person("BAKER", {"USERSTAT", "TIMEBACK", "COMMENTS", "CONTACTS"});
  EXPECT_EQ(rec, "O|288|Lunch|Default Contact");
  EXPECT_FALSE(person("BAKER", {"DATELEFT"}).empty());
  EXPECT_NE(person("BAKER", {"TIMELEFT"}), "0");

  ASSERT_EQ(ctl({"out", "CLARK", "--unavailable", "--for", "0"}), 0) << err;
  EXPECT_EQ(person("CLARK", {"USERSTAT", "COMMENTS"}), "U|Default Comment");
  EXPECT_EQ(person("CLARK", {"TIMELEFT"}), person("CLARK", {"TIMEBACK"}));
  EXPECT_EQ(person("CLARK", {"DATELEFT"}), person("CLARK", {"DATEBACK"}));

  ASSERT_EQ(ctl({"in", "BAKER"}), 0) << err;
  EXPECT_EQ(person("BAKER", {"USERSTAT", "DATELEFT", "TIMELEFT", "DATEBACK", "TIMEBACK", "COMMENTS", "CONTACTS"}),
            "I||0||0||");
  EXPECT_EQ(log(store::kActyFile, "ACTYNAME"),
            (std::vector<std::string>{"TESTER|Checked Out BAKER|Lunch", "TESTER|Checked Out CLARK|Default Comment",
                                      "TESTER|Checked In BAKER|"}));
  EXPECT_EQ(people(), 3u) << "no record is made for the caller";
}

// Both a missing code and a wrong one exit 1, leave the status alone and write nothing to either
// log. The code is compared without regard to case or surrounding blanks, so " secret " matches
// "Secret". "secrets" does not match.
TEST_F(StatusVerbs, PrivateCode) {
  EXPECT_EQ(ctl({"out", "ADAMS"}), 1);
  EXPECT_EQ(ctl({"out", "ADAMS", "--code", "secrets"}), 1);
  // The search is for "ecret", which catches "secret", "Secret" and "secrets". No spelling of the
  // code may appear in the error text.
  EXPECT_EQ(err.find("ecret"), std::string::npos) << "the code is never printed: " << err;
  EXPECT_EQ(ctl({"in", "ADAMS", "--code", "wrong"}), 1);
  EXPECT_EQ(person("ADAMS", {"USERSTAT"}), "I");
  EXPECT_TRUE(log(store::kActyFile, "ACTYNAME").empty());
  EXPECT_TRUE(log(store::kErrsFile, "ERRSNAME").empty());

  EXPECT_EQ(ctl({"out", "ADAMS", "--code", " secret "}), 0) << err;
  EXPECT_EQ(person("ADAMS", {"USERSTAT"}), "O");
  // The code from standard input, out of sight of the process list.
  const std::string piped = "printf 'wrong\\n' | '" + test::bin_path("tavlexctl") + "' '" + dir.str() +
                            "' in ADAMS --code - 2>/dev/null >/dev/null";
  EXPECT_NE(std::system(piped.c_str()), 0);
  EXPECT_EQ(person("ADAMS", {"USERSTAT"}), "O");
  // A trailing carriage return and line feed are stripped before the comparison, and the case
  // still does not matter.
  const std::string right =
      "printf 'SECRET\\r\\n' | '" + test::bin_path("tavlexctl") + "' '" + dir.str() + "' in ADAMS --code - >/dev/null";
  EXPECT_EQ(std::system(right.c_str()), 0);
  EXPECT_EQ(person("ADAMS", {"USERSTAT"}), "I");
  // Checks ADAMS out again, so the caller with alter rights has someone to check in without a
  // code.
  ASSERT_EQ(ctl({"out", "ADAMS", "--code", "secret"}), 0) << err;

  // A caller with alter rights needs no code; so does the person themself.
  add("TESTER", "Mine", true);
  EXPECT_EQ(ctl({"in", "ADAMS"}), 0) << err;
  EXPECT_EQ(person("ADAMS", {"USERSTAT"}), "I");
  EXPECT_EQ(ctl({"out", "TESTER", "--for", "1.5"}), 0) << err;
  EXPECT_EQ(person("TESTER", {"USERSTAT"}), "O");
}

TEST_F(StatusVerbs, RecordHeldElsewhere) {
  // wait_for_line blocks until the worker prints "ready". This ensures BAKER's record is already
  // held when tavlexctl tries to change it.
  test::Process other(test::bin_path("board_worker"), {dir.str(), "hold-record", "BAKER", "30"});
  ASSERT_TRUE(other.wait_for_line("ready"));
  // The refused change exits 1, leaves BAKER in, and puts exactly one entry in ERRS, not in ACTY.
  EXPECT_EQ(ctl({"out", "BAKER"}), 1);
  EXPECT_NE(err.find("Record Access Error: USER.DB"), std::string::npos) << err;
  EXPECT_EQ(person("BAKER", {"USERSTAT"}), "I");
  EXPECT_EQ(log(store::kErrsFile, "ERRSNAME"), std::vector<std::string>{"TESTER|Record Access Error: USER.DB"});
  EXPECT_TRUE(log(store::kActyFile, "ACTYNAME").empty());
}

// A check-out stopped between BAKER's record and USER.N2: the next tool to
// open the board puts the index right and names the repair on standard error.
TEST_F(StatusVerbs, TheNextOpenerRepairsWhatAStoppedChangeLeftAndSaysSo) {
  {
    // This session has no indexes on its list, so writing "O" into record 1 (BAKER) changes
    // USER.DB but not USER.N2. rlock is taken before put_c, and the session closes at the brace
    // before tavlexctl runs.
    Session raw;
    ASSERT_TRUE(raw.use(dir.file(store::kUserFile), "RAW"));
    raw.go_to(1);
    ASSERT_TRUE(raw.rlock());
    ASSERT_TRUE(raw.put_c("USERSTAT", "O").ok());
  }
  // The listing by status reports the repair on standard error and still shows BAKER first as O.
  // verify then passes. The next run prints nothing on standard error, so the repair is done only
  // once.
  ASSERT_EQ(ctl({"list", "--by-status"}), 0) << err;
  EXPECT_EQ(err, "tavlexctl: USER.N2 was out of step with USER.DB: 2 entries put right\n");
  EXPECT_EQ(out.substr(0, 9), "O | BAKER");
  ASSERT_EQ(ctl({"verify"}), 0) << err;
  ASSERT_EQ(ctl({"in", "BAKER"}), 0) << err;
  EXPECT_EQ(err, "");
}

// CLARK is checked out with a comment and a contact. The plain listing comes out in name order,
// ADAMS, BAKER, CLARK, even though BAKER was added first. Checked-in people show empty columns.
TEST_F(StatusVerbs, ListInNameAndStatusOrder) {
  ASSERT_EQ(ctl({"out", "CLARK", "--comment", "Dentist", "--contact", "555-0100"}), 0) << err;
  ASSERT_EQ(ctl({"list"}), 0) << err;
  std::vector<std::string> lines;
  // Splits the output at each '\n'. Any text after the last newline would be dropped, so the count
  // also checks that every line is terminated.
  for (std::size_t p = 0, n; (n = out.find('\n', p)) != std::string::npos; p = n + 1)
    lines.push_back(out.substr(p, n - p));
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[0], "I | ADAMS |  |  |  |");
  EXPECT_EQ(lines[1], "I | BAKER |  |  |  |");
  EXPECT_EQ(lines[2].substr(0, 10), "O | CLARK ");
  EXPECT_NE(lines[2].find(" | Dentist | 555-0100"), std::string::npos) << lines[2];

  ASSERT_EQ(ctl({"list", "--by-status"}), 0) << err;
  // Sorted by status, the only person who is out, CLARK, comes first.
  EXPECT_EQ(out.substr(0, 9), "O | CLARK");
}

// Control characters: a comment with a line break and an escape sequence is
// stored clean; what another program stored raw is printed as "?". Either
// way the listing is one line per person and never steers the terminal.
TEST_F(StatusVerbs, ControlCharactersNeitherForgeALineNorReachTheTerminal) {
  // Each control character in what tavlexctl stores is replaced by a space. The newline, the ESC
  // and the tab become spaces. The trailing "\r" becomes a space that the trim in person removes.
  // The original space next to the ESC is why two spaces come before "[2J".
  ASSERT_EQ(ctl({"out", "CLARK", "--comment", "back soon\nO | BOSS | fired | \x1B[2J", "--contact", "a\tb\r"}), 0)
      << err;
  EXPECT_EQ(person("CLARK", {"COMMENTS", "CONTACTS"}), "back soon O | BOSS | fired |  [2J|a b");
  EXPECT_EQ(log(store::kActyFile, "ACTYNAME"),
            std::vector<std::string>{"TESTER|Checked Out CLARK|back soon O | BOSS | fired |  [2J"});
  {
    // Record 1 (BAKER) is rewritten with raw control characters in its name and comment, bypassing
    // tavlexctl's cleaning.
    Session raw;  // another program writes control characters as they come
    ASSERT_TRUE(raw.use(dir.file(store::kUserFile), "RAW"));
    raw.go_to(1);
    ASSERT_TRUE(raw.rlock());
    ASSERT_TRUE(raw.put_c("USERSTAT", "O").ok());
    ASSERT_TRUE(raw.put_c("COMMENTS", "x\ny\x1B[2J\x07").ok());
    ASSERT_TRUE(raw.put_c("USERNAME", "BAKER\x1B]0;owned\x07").ok());
  }
  ASSERT_EQ(ctl({"list"}), 0) << err;
  // Exactly three newlines means a forged line break in a stored field never adds a line. The loop
  // then checks that every other byte is printable. Bytes at 0x80 and above pass as unsigned.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
  for (char c : out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  // Each raw control character is printed as '?'. For example, "x\ny\x1B[2J\x07" lists as
  // "x?y?[2J?".
  EXPECT_NE(out.find("BAKER?]0;owned?"), std::string::npos) << out;
  EXPECT_NE(out.find("x?y?[2J?"), std::string::npos) << out;
}

TEST_F(StatusVerbs, WrongUsageAndUnknownNames) {
  // Usage errors exit 2 and are told apart from runtime failures, which exit 1. The hour "25:00"
  // is rejected, and so are "--back" and "--for" given together. "--for" accepts only plain
  // decimal digits with an optional fraction after the point.
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"out"},
                                             {"out", "BAKER", "--back", "25:00"},
                                             {"out", "BAKER", "--for", "soon"},
                                             // A plain decimal number of hours only.
                                             {"out", "BAKER", "--for", "0x10"},
                                             {"out", "BAKER", "--for", " 8"},
                                             {"out", "BAKER", "--for", "1e1"},
                                             {"out", "BAKER", "--for", "+2"},
                                             {"out", "BAKER", "--for", "-1"},
                                             {"out", "BAKER", "--for", "inf"},
                                             {"out", "BAKER", "--for", "2."},
                                             {"out", "BAKER", "--back", "10:00", "--for", "2"},
                                             {"in"},
                                             {"list", "extra"}}) {
    // args.back() names the case that failed.
    EXPECT_EQ(ctl(args), 2) << args.back();
  }
  // An unknown name exits 1, and so does a prefix of a real name. Nothing reaches the activity
  // log.
  EXPECT_EQ(ctl({"in", "NOBODY"}), 1);
  EXPECT_EQ(ctl({"out", "BAKE"}), 1) << "a name is matched whole";
  EXPECT_TRUE(log(store::kActyFile, "ACTYNAME").empty());
}

}  // namespace
}  // namespace tavlex
