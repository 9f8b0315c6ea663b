// The exports for scripts: tavlexctl list and log as CSV and JSON, read back
// by Python's csv and json modules in a process of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "store/logs.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "util/clock.h"
#include "util/text.h"

namespace tavlex {
namespace {

using Fields = std::vector<std::optional<std::string>>;  // none: JSON null

// This gives two lowercase hex digits per byte, the same as Python's bytes.hex(). For example,
// UTF-8 "é" (c3 a9) becomes "c3a9", so quotes, commas, CR/LF and control bytes never break a
// printed line.
std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// A row as the Python readers below print it: each value as the hex of its
// UTF-8 bytes, "null" for null, "true"/"false" for JSON booleans.
std::string row_line(const Fields& f, bool json) {
  std::string line;
  for (const auto& v : f) {
    if (!line.empty()) line += ' ';
    // A CSV field cannot be null, so a null there prints as an empty field, the same as an empty
    // string. JSON prints "null" instead.
    if (!v)
      line += json ? "null" : "";
    else if (json && (*v == "true" || *v == "false"))
      line += *v;
    else
      line += hex(*v);
  }
  return line;
}

// Reads a CSV file (strict, with its header checked) or a JSON file (an array
// of objects with exactly the given keys) and prints one line per row.
const char* kReader = R"PY(
import csv, json, sys
kind, path, keys = sys.argv[1], sys.argv[2], sys.argv[3].split(',')
def show(v):
    if v is None: return 'null'
    if v is True: return 'true'
    if v is False: return 'false'
    return v.encode('utf-8').hex()
if kind == 'csv':
    with open(path, newline='', encoding='utf-8') as f:
        rows = list(csv.reader(f, strict=True))
    assert rows[0] == keys, rows[0]
    for r in rows[1:]:
        assert len(r) == len(keys), r
        print(' '.join(show(v) for v in r))
else:
    with open(path, encoding='utf-8') as f:
        rows = json.load(f)
    assert isinstance(rows, list)
    for r in rows:
        assert list(r.keys()) == keys, list(r.keys())
        print(' '.join(show(r[k]) for k in keys))
)PY";

// Every test starts with a board holding one person, TESTER, who is an admin and has a code. The
// tools are signed on as tester.
class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sign_on_tools_as(b.dir.file("win"), "tester");
    b.open_users();
    b.add_person("TESTER");
    ASSERT_TRUE(b.db.rlock());
    ASSERT_TRUE(b.db.put_l("USERADMN", true).ok());
    // The code is never meant to appear in an export; the list test checks that "SECRET" is absent
    // from the output.
    ASSERT_TRUE(b.db.put_c("USERCODE", "SECRET1").ok());
    b.db.unlock();
  }

  // An absent person, left yesterday at 08:00, due back on `back` at 17:30.
  void add_absent(const std::string& name, const std::string& status, const util::Date& back,
                  const std::string& comment, const std::string& contact) {
    b.add_person(name, status);
    ASSERT_TRUE(b.db.rlock());
    ASSERT_TRUE(b.db.put_d("DATELEFT", today.add_days(-1)).ok());
    // Times are stored in five-minute steps plus one. 08:00 is 8*12+1 = 97, and 17:30 is 17*12+6+1
    // = 211; the exports show these as 08:00:00 and 17:30:00.
    ASSERT_TRUE(b.db.put_n("TIMELEFT", 8 * 12 + 1).ok());
    ASSERT_TRUE(b.db.put_d("DATEBACK", back).ok());
    ASSERT_TRUE(b.db.put_n("TIMEBACK", 17 * 12 + 6 + 1).ok());
    ASSERT_TRUE(b.db.put_c("COMMENTS", comment).ok());
    ASSERT_TRUE(b.db.put_c("CONTACTS", contact).ok());
    ASSERT_TRUE(b.db.put_c("USERCODE", "SECRET2").ok());
    b.db.unlock();
  }

  int tavlexctl(const std::vector<std::string>& args) {
    std::vector<std::string> all = {b.dir.str()};
    all.insert(all.end(), args.begin(), args.end());
    out.clear();
    err.clear();
    // The board directory always comes first, as tavlexctl expects; out and err hold only this
    // run's output.
    return test::run_program(test::bin_path("tavlexctl"), all, &out, &err);
  }

  // The output through Python's reader, one line per row.
  std::vector<std::string> parsed(const std::string& kind, const std::string& keys) {
    const std::string file = b.dir.file("export." + kind);
    // The output is written in binary so CR/LF and other raw bytes reach Python exactly as the
    // tool printed them.
    std::ofstream(file, std::ios::binary) << out;
    std::string printed, perr;
    // The reader asserts on a wrong header, key order or field count, so any of these surfaces
    // here as a nonzero exit with its message.
    EXPECT_EQ(test::run_program("/usr/bin/env", {"python3", "-c", kReader, kind, file, keys}, &printed, &perr), 0)
        << perr << out;
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  test::Board b;
  // Dates come from the real clock, so "yesterday" and the due dates are relative to the day the
  // tool process runs the listing.
  util::Date today = util::SystemClock().today();
  std::string out, err;
};

std::string iso(const util::Date& d, const char* time) {
  char buf[16];
  // The buffer of 16 holds the 11 characters of "YYYY-MM-DDT" plus the terminator.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT", d.year(), d.month(), d.day());
  return buf + std::string(time);
}

TEST_F(Exports, ListAsCsvAndJsonReadsBackWithAwkwardTextsAndOverdue) {
  // Automatic check-in off: the one due back yesterday is overdue.
  {
    store::Session s;
    ASSERT_TRUE(s.use(b.path(store::kSystFile), "S"));
    s.go_top();
    ASSERT_TRUE(s.rlock());
    // This turns automatic check-in off in the first system record; only with it off can a due
    // date that has passed count as overdue.
    ASSERT_TRUE(s.put_l("SYSTAUTO", false).ok());
    s.unlock();
  }
  const util::Date yesterday = today.add_days(-1), later = today.add_days(30);
  // The name has a comma and quotes, and the comment has CRLF and a \x01 control byte; the CSV
  // quoting and JSON escaping must both carry them through.
  add_absent("O'BRIEN, \"JR\"", "O", yesterday, "Lunch, then \"site\"\r\nvisit\x01", "t\xc3\xa9l 555");
  // The comment holds a lone \xe9 byte, which is not valid UTF-8; the expected row says it is
  // exported as UTF-8 "é" (c3 a9).
  add_absent("\xc3\x85SA \xe2\x82\xac", "U", later, "caf\xe9 (Latin-1)", "");
  b.db.close_all();

  const std::string keys = "name,status,left,due_back,comment,contact,overdue";
  const std::string left = iso(yesterday, "08:00:00");
  // Name order: O'BRIEN, TESTER, ÅSA (bytes above ASCII sort last).
  const std::vector<Fields> expected = {
      {"O'BRIEN, \"JR\"", "O", left, iso(yesterday, "17:30:00"), "Lunch, then \"site\"\r\nvisit\x01", "t\xc3\xa9l 555",
       "true"},
      {"TESTER", "I", std::nullopt, std::nullopt, "", "", "false"},
      {"\xc3\x85SA \xe2\x82\xac", "U", left, iso(later, "17:30:00"), "caf\xc3\xa9 (Latin-1)", "", "false"},
  };
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "csv");
    ASSERT_EQ(tavlexctl({"list", "--format", json ? "json" : "csv"}), 0) << err;
    EXPECT_EQ(out.find("SECRET"), std::string::npos);
    std::vector<std::string> want;
    // Each row is copied, so turning its nulls into "" for CSV leaves `expected` unchanged for the
    // JSON pass.
    for (Fields f : expected) {
      if (!json)
        for (auto& v : f) v = v.value_or("");
      want.push_back(row_line(f, json));
    }
    EXPECT_EQ(parsed(json ? "json" : "csv", keys), want) << out;
  }

  // The text listing marks the overdue person only, and --by-status keeps its order.
  ASSERT_EQ(tavlexctl({"list", "--by-status"}), 0) << err;
  // rfind(..., 0) == 0 is a starts-with test: sorted by status, the overdue O line comes first.
  EXPECT_EQ(out.rfind("O | O'BRIEN, \"JR\" | 08:00 AM", 0), 0u) << out;
  EXPECT_NE(out.find(" PM  " + util::date_to_text(yesterday, util::DateFormat::American).substr(0, 5)),
            std::string::npos);
  // Equal first and last positions mean "(overdue)" occurs at most once; the next line checks that
  // it is on O'BRIEN's line.
  EXPECT_EQ(out.find("(overdue)"), out.rfind("(overdue)"));
  EXPECT_NE(out.find(" (overdue) | Lunch"), std::string::npos) << out;
  EXPECT_NE(out.find("\nU | \xc3\x85SA"), std::string::npos) << out;
  EXPECT_NE(out.find("\nI | TESTER"), std::string::npos) << out;

  // An unknown format is a usage error with exit code 2.
  EXPECT_EQ(tavlexctl({"list", "--format", "xml"}), 2);
}

// LATE was due back two days ago, yet with automatic check-in on, the board never marks LATE
// overdue.
TEST_F(Exports, NothingIsOverdueWhileAutomaticCheckInIsOn) {
  add_absent("LATE", "O", today.add_days(-2), "", "");
  b.db.close_all();
  ASSERT_EQ(tavlexctl({"list", "--format", "json"}), 0) << err;
  const std::vector<std::string> rows = parsed("json", "name,status,left,due_back,comment,contact,overdue");
  ASSERT_EQ(rows.size(), 2u);
  // LATE sorts before TESTER, so the first row is LATE's, and its last field is the overdue key.
  EXPECT_EQ(rows[0].substr(rows[0].rfind(' ')), " false") << out;
  ASSERT_EQ(tavlexctl({"list"}), 0) << err;
  EXPECT_EQ(out.find("overdue"), std::string::npos) << out;
}

TEST_F(Exports, LogsAsCsvAndJsonNewestFirst) {
  b.db.close_all();
  b.st.user.MUSERNAME = util::padr("TESTER", 64);
  // LOGACTY takes its timestamps from the board's fake clock, so the expected times are exact to
  // the second.
  b.clock.set(util::Date::from_ymd(2026, 3, 4), 9, 5, 30);
  store::LOGACTY(b.env, "Checked Out O'BRIEN, \"JR\"", std::string("Lunch, \xc3\xa0 midi"));
  b.clock.set(util::Date::from_ymd(2026, 3, 4), 14, 45, 0);
  store::LOGACTY(b.env, "Checked In O'BRIEN, \"JR\"");
  // The error entry shares the 14:45:00 timestamp set for the check-in.
  store::LOGERRS(b.env, "Record Access Error: USER.DB");
  b.db.close_all();

  const std::string app = "WIN";
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "csv");
    const char* format = json ? "json" : "csv";
    ASSERT_EQ(tavlexctl({"log", "acty", "--format", format}), 0) << err;
    // The output is newest first. A missing comment is exported as an empty string, not null, so
    // row_line gives "" in both formats.
    EXPECT_EQ(
        parsed(format, "when,app,user,description,comment"),
        (std::vector<std::string>{
            row_line({"2026-03-04T14:45:00", app, "TESTER", "Checked In O'BRIEN, \"JR\"", ""}, json),
            row_line({"2026-03-04T09:05:00", app, "TESTER", "Checked Out O'BRIEN, \"JR\"", "Lunch, \xc3\xa0 midi"},
                     json)}))
        << out;
    // --last 1 keeps only the most recent error entry, and the error log has no comment column.
    ASSERT_EQ(tavlexctl({"log", "errs", "--last", "1", "--format", format}), 0) << err;
    EXPECT_EQ(parsed(format, "when,app,user,description"),
              std::vector<std::string>{
                  row_line({"2026-03-04T14:45:00", app, "TESTER", "Record Access Error: USER.DB"}, json)})
        << out;
  }
  // An unknown log format is also a usage error with exit code 2.
  EXPECT_EQ(tavlexctl({"log", "acty", "--format", "yaml"}), 2);
}

}  // namespace
}  // namespace tavlex
