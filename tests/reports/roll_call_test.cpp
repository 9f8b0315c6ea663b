// The roll-call over real tables: who is in, by name, with the last change the
// activity log tells; to a print job, to a text file, and through tavlexctl.
#include "reports/roll_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "reports/fakes.h"
#include "reports/session_report.h"
#include "store/logs.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"

namespace tavlex::reports {
namespace {

// Reads in binary so the CRLF line ends and every byte reach the comparison unchanged.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fixed day, so every date line the tests expect is predictable.
const util::Date kDay = util::Date::from_ymd(2026, 3, 4);

// ADAMS in (checked in at 08:55 after being out), BAKER out, CLARK in (never
// in the log), DAVIS in (the log's last word on her is a check-out: unknown),
// EVANS in (checked in automatically), and a long name in.
class RollCallTest : public ::testing::Test {
 protected:
  // All six people are added as in, then BAKER alone is set out under a record lock. Each log
  // entry is stamped by moving the clock first, and the clock is left at 10:00 for the report's
  // date line.
  void SetUp() override {
    b.st.settings.MSYSTNAME = "Acme Office";
    b.st.user.MUSERNAME = util::padr("CLERK", 64);
    b.open_users();
    // Added out of name order, so the roll-call's sorting by name is what puts ADAMS first.
    for (const char* name : {"CLARK", "BAKER", "ADAMS", "DAVIS", "EVANS", kLong}) b.add_person(name, "I");
    ASSERT_TRUE(b.db.seek("BAKER"));
    ASSERT_TRUE(b.db.rlock());
    ASSERT_TRUE(b.db.put_c("USERSTAT", "O").ok());
    b.db.unlock();
    log_at(7, 30, "Checked Out ADAMS");
    log_at(7, 40, "Checked In DAVIS");
    log_at(8, 55, "Checked In ADAMS");
    log_at(9, 0, "Checked Out DAVIS");
    log_at(9, 5, "Auto Checked In EVANS");
    log_at(9, 10, std::string("Checked In ") + kLong);
    // ADAMSON's check-in comes after ADAMS's, yet ADAMS keeps 08:55, so a log entry counts only
    // for the whole name.
    log_at(9, 15, "Checked In ADAMSON");  // another person's entry
    b.clock.set(kDay, 10, 0, 0);
  }
  // Sets the clock before LOGACTY so the entry carries that time, then selects area 1 again; the
  // first test checks the report leaves area 1 selected.
  void log_at(int h, int m, const std::string& event) {
    b.clock.set(kDay, h, m, 0);
    store::LOGACTY(b.env, event);
    b.db.select(1);
  }
  // Reads the activity log through a separate Session and returns each ACTYNAME trimmed, in file
  // order. A table that cannot be opened gives a single "cannot open" entry, so it fails any
  // comparison.
  std::vector<std::string> activity() {
    store::Session s;
    std::vector<std::string> out;
    if (!s.use(b.path(store::kActyFile), "L")) return {"cannot open"};
    for (s.go_top(); !s.eof(); s.skip()) out.push_back(util::trim(s.get_c("ACTYNAME")));
    return out;
  }

  // 45 characters long, which is why the file's name column is padded to 46.
  static constexpr const char* kLong = "MAXIMILIAN-ALEXANDER VON DER LEYEN-HOHENSTEIN";
  tavlex::test::Board b;
};

// BAKER is out and left off. DAVIS's last entry is a check-out and CLARK has none, so both have an
// empty "since". EVANS's automatic check-in counts like a manual one.
TEST_F(RollCallTest, ListsWhoIsInWithTheLastCheckInTheLogTells) {
  Result<RollCall> rc = read_roll_call(b.env);
  ASSERT_TRUE(rc.ok()) << rc.error().message;
  EXPECT_EQ(rc->installation, "Acme Office");
  EXPECT_EQ(rc->date_line, "03/04/26 @ 10:00 AM");
  std::vector<std::string> got;
  for (const RollCallEntry& e : rc->entries) got.push_back(e.name + "|" + e.since);
  EXPECT_EQ(got, (std::vector<std::string>{"ADAMS|03/04/26 @ 08:55 AM", "CLARK|", "DAVIS|", "EVANS|03/04/26 @ 09:05 AM",
                                           std::string(kLong) + "|03/04/26 @ 09:10 AM"}));
  EXPECT_EQ(rc->count_line(), "Persons in: 5");
  EXPECT_EQ(b.db.selected(), 1);
}

// One run prints the roll-call, logs it, and then writes the same lines to a file. The printed
// page length is cut down so the list spills onto a second page with its own headings.
TEST_F(RollCallTest, PrintsAtOnceAndLogsAndTheFileHoldsTheSameLines) {
  test::FakePrinter printer;
  printer.job.length = 120;  // four rows a page
  StoreReportLog log(b.env);
  test::FakeMessageBoxes boxes;
  ROLLCALL(b.env, printer, log, boxes);
  EXPECT_TRUE(boxes.stops.empty());
  ASSERT_TRUE(printer.job.ended);
  std::vector<std::string> said;
  for (const test::Said& s : printer.job.said) said.push_back(s.text);
  ASSERT_GE(said.size(), 6u);
  EXPECT_EQ(
      std::vector<std::string>(said.begin(), said.begin() + 6),
      (std::vector<std::string>{"Acme Office", "Roll-Call", "03/04/26 @ 10:00 AM", "Page 1", "NAME", "LAST CHANGE"}));
  EXPECT_EQ(said.back(), "Persons in: 5");
  // Seven lines over two pages, the second with its own headings.
  EXPECT_EQ(printer.job.pages_started, 2);
  EXPECT_EQ(printer.job.pages_ended, 2);
  EXPECT_NE(std::find(said.begin(), said.end(), "Page 2"), said.end());
  EXPECT_EQ(activity().back(), "Printed Roll-Call");

  const std::string path = b.dir.file("ROLLCALL.LOG");
  ASSERT_TRUE(roll_call_to_file(b.env, path, log).ok());
  const std::string text = slurp(path);
  EXPECT_EQ(text.substr(0, text.find("ADAMS")),
            "Acme Office\r\nRoll-Call\r\n03/04/26 @ 10:00 AM\r\n\r\n" + util::padr("Name", 46) + "Last Change\r\n");
  // An entry with no "since" ends right after its name, with no padding left before the CRLF.
  EXPECT_NE(text.find("\r\nCLARK\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(util::padr("EVANS", 46) + "03/04/26 @ 09:05 AM\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 17), "\r\nPersons in: 5\r\n");
  EXPECT_EQ(text.find("BAKER"), std::string::npos);
  EXPECT_EQ(activity().back(), "Printed to File Roll-Call");

  // A path in a missing directory fails, and the log's last entry stays the one from the previous
  // file, so a failed write is not logged.
  EXPECT_FALSE(roll_call_to_file(b.env, b.dir.file("missing/dir/x"), log).ok());
  EXPECT_EQ(activity().back(), "Printed to File Roll-Call");
}

// A printer with status 0 gives the stop box and the error entry, and no activity is logged.
TEST_F(RollCallTest, NoPrinterIsTold) {
  test::FakePrinter printer;
  printer.job.status_value = 0;
  test::FakeLog log;
  test::FakeMessageBoxes boxes;
  ROLLCALL(b.env, printer, log, boxes);
  EXPECT_EQ(titled(boxes.stops), std::vector<std::string>{"Stop!: Printer Setup Error!"});
  EXPECT_EQ(log.errors, std::vector<std::string>{"Printer Setup Error"});
  EXPECT_TRUE(log.activities.empty());
}

TEST_F(RollCallTest, TavlexctlWritesTheRollCall) {
  // Closes every table and signs the tools on before running tavlexctl as a separate process over
  // the same directory.
  b.db.close_all();
  tavlex::test::sign_on_tools_as(b.dir.file("win"), "clerk");
  const std::string path = b.dir.file("roll.txt");
  std::string out, err;
  ASSERT_EQ(tavlex::test::run_program(tavlex::test::bin_path("tavlexctl"),
                                      {b.dir.str(), "report", "roll-call", "--file", path}, &out, &err),
            0)
      << err;
  const std::string text = slurp(path);
  // The file begins with "Network In-Out System", not the "Acme Office" set in the fixture.
  EXPECT_EQ(text.rfind("Network In-Out System\r\nRoll-Call\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nPersons in: 5\r\n"), std::string::npos) << text;
  EXPECT_EQ(activity().back(), "Printed to File Roll-Call");
  // Asking for --by-status with the roll-call ends with exit code 2.
  EXPECT_EQ(tavlex::test::run_program(tavlex::test::bin_path("tavlexctl"),
                                      {b.dir.str(), "report", "roll-call", "--file", path, "--by-status"}),
            2);
}

// The printed layouts drawn into PDF files by the tool, read back by pdftotext.
TEST_F(RollCallTest, TavlexctlDrawsThePrintedLayoutIntoAPdf) {
  // Gives CLARK a name with non-ASCII bytes and parentheses, which the PDF text must still show.
  ASSERT_TRUE(b.db.seek("CLARK"));
  ASSERT_TRUE(b.db.rlock());
  ASSERT_TRUE(b.db.put_c("USERNAME", "CLARK (\xc3\x89TAGE 2)").ok());
  b.db.unlock();
  b.db.close_all();
  tavlex::test::sign_on_tools_as(b.dir.file("win"), "clerk");
  // Runs tavlexctl to draw the report into a PDF, then pdftotext -layout to read its text back
  // from standard output. Both runs must exit 0.
  auto pdf_text = [&](const std::string& kind, const std::string& path) {
    std::string out, err;
    EXPECT_EQ(tavlex::test::run_program(tavlex::test::bin_path("tavlexctl"),
                                        {b.dir.str(), "report", kind, "--pdf", path}, &out, &err),
              0)
        << err;
    std::string text;
    EXPECT_EQ(tavlex::test::run_program("/usr/bin/env", {"pdftotext", "-layout", path, "-"}, &text, &err), 0) << err;
    return text;
  };
  const std::string roll = pdf_text("roll-call", b.dir.file("roll.pdf"));
  EXPECT_NE(roll.find("Network In-Out System"), std::string::npos) << roll;
  EXPECT_NE(roll.find("Roll-Call"), std::string::npos) << roll;
  EXPECT_NE(roll.find("CLARK (\xc3\x89TAGE 2)"), std::string::npos) << roll;
  EXPECT_NE(roll.find("ADAMS"), std::string::npos);
  EXPECT_NE(roll.find("03/04/26 @ 08:55 AM"), std::string::npos);
  EXPECT_NE(roll.find("Persons in: 5"), std::string::npos);
  EXPECT_EQ(roll.find("BAKER"), std::string::npos);
  EXPECT_EQ(activity().back(), "Printed Roll-Call");

  const std::string listing = pdf_text("tvlx", b.dir.file("tvlx.pdf"));
  EXPECT_NE(listing.find("In-Out Listing"), std::string::npos) << listing;
  EXPECT_NE(listing.find("CHECKED OUT"), std::string::npos) << listing;
  // The listing covers everyone, in or out, unlike the roll-call.
  for (const char* name : {"ADAMS", "BAKER", "DAVIS"}) EXPECT_NE(listing.find(name), std::string::npos) << name;
  EXPECT_EQ(activity().back(), "Printed In-Out Listing");

  std::string out, err;
  // An unwritable path ends with exit code 1, and the error output names the path.
  EXPECT_EQ(
      tavlex::test::run_program(tavlex::test::bin_path("tavlexctl"),
                                {b.dir.str(), "report", "tvlx", "--pdf", b.dir.file("no/such/x.pdf")}, &out, &err),
      1);
  EXPECT_NE(err.find("no/such/x.pdf"), std::string::npos) << err;

  // A document that cannot be written (a full disk) is not logged as printed.
  const std::size_t entries = activity().size();
  // /dev/full opens but every write fails. Both kinds exit 1, and the unchanged entry count shows
  // neither was logged as printed.
  for (const char* kind : {"tvlx", "roll-call"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(tavlex::test::run_program(tavlex::test::bin_path("tavlexctl"),
                                        {b.dir.str(), "report", kind, "--pdf", "/dev/full"}, &out, &err),
              1);
    EXPECT_NE(err.find("/dev/full"), std::string::npos) << err;
  }
  EXPECT_EQ(activity().size(), entries);
}

}  // namespace
}  // namespace tavlex::reports
