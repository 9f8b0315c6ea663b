// The text-file writer, byte for byte.
#include <gtest/gtest.h>

#include "reports/harness.h"
#include "support/tempdir.h"

namespace tavlex::reports::test {
namespace {

std::string sp(std::size_t n) { return std::string(n, ' '); }

TEST(TextFile, WholeReportByteForByte) {
  tavlex::test::TempDir dir;
  Harness h({person("ADAMS"), person("BAKER", "O", 109, "19950605", 157, "19950606", "Dentist", "555-0100")});
  h.rows.go(1);
  Report r = new_report(h.st, Kind::Tvlx);
  // The name is padded to 64 blanks, yet the file is written at the trimmed path, as the written
  // list below shows.
  r.file_name = util::padr(dir.file("TVLX.LOG"), 64);
  ASSERT_TRUE(MAINPRINTF(h.env, r).ok());

  // The two heading lines are padded to 40, the date and page lines are not, and an empty line
  // comes before the header. Each header is padded to its width plus one separator except the
  // last: "Name" + 27 = 30 + 1, "Checked Out" + 9 = 19 + 1, "Contact" + 23 = 30. ADAMS is in, so
  // all four of his other columns are blank.
  const std::string expected =
      "Acme Office" + sp(29) + "\r\n" + "In-Out Listing" + sp(26) + "\r\n" +
      "06/05/95 @ 02:07 PM\r\n"
      "Page 1\r\n"
      "\r\n" +
      "Name" + sp(27) + "Checked Out" + sp(9) + "Due Back" + sp(12) + "Comment" + sp(24) + "Contact" + sp(23) + "\r\n" +
      "ADAMS" + sp(25) + " " + sp(19) + " " + sp(19) + " " + sp(30) + " " + sp(30) + "\r\n" + "BAKER" + sp(25) +
      " 09:00 AM  06/05 Mon 01:00 PM  06/06 Tue Dentist" + sp(23) + " 555-0100" + sp(22) + "\r\n";
  EXPECT_EQ(slurp(dir.file("TVLX.LOG")), expected);
  EXPECT_EQ(h.rows.position(), 1u) << "the record position is left as found";
  EXPECT_EQ(h.log.activities, std::vector<std::string>{"Printed to File In-Out Listing"});
  EXPECT_TRUE(h.log.errors.empty());
  EXPECT_EQ(h.dialogs.meters_open, 0);
  EXPECT_EQ(h.dialogs.meter_values, (std::vector<int>{50, 100}));
  EXPECT_EQ(h.dialogs.written, std::vector<std::string>{dir.file("TVLX.LOG")});
}

// One hundred in persons, P001 to P100, so every row shows only its name.
std::vector<Row> hundred_people() {
  std::vector<Row> rows;
  char name[16];
  for (int i = 1; i <= 100; ++i) {
    std::snprintf(name, sizeof name, "P%03d", i);
    rows.push_back(person(name));
  }
  return rows;
}

const std::string kTvlxHeader =
    "Name" + sp(27) + "Checked Out" + sp(9) + "Due Back" + sp(12) + "Comment" + sp(24) + "Contact" + sp(23);

// Runs the in-out listing of `rows` to a file with the given options; returns its lines.
std::vector<std::string> file_lines(Harness& h, const tavlex::test::TempDir& dir, const Widths* widths = nullptr) {
  Report r = new_report(h.st, Kind::Tvlx);
  if (widths) r.NWID = *widths;
  r.file_name = dir.file("OUT.LOG");
  EXPECT_TRUE(MAINPRINTF(h.env, r).ok());
  return crlf_lines(slurp(dir.file("OUT.LOG")));
}

TEST(TextFile, PageBreaksCountLinesAndRestartTheHeader) {
  struct Case {
    const char* what;
    bool page_line, page_breaks;
    std::vector<int> records_per_page;
  } cases[] = {
      {"no heading lines: empty line + header + 57 records = 59 lines", false, true, {57, 43}},
      {"page line on: one record fewer per page", true, true, {56, 44}},
      {"page breaks off: header once", false, false, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tavlex::test::TempDir dir;
    Harness h(hundred_people());
    h.st.print_options = {false, false, false, c.page_line, false, c.page_breaks};
    std::vector<std::string> expected;
    int n = 0;
    for (std::size_t page = 0; page < c.records_per_page.size(); ++page) {
      // A page after the first begins with a line holding only a form feed.
      if (page) expected.push_back("\f");
      if (c.page_line) expected.push_back("Page " + std::to_string(page + 1));
      // Each page repeats the empty line and the header, so 57 records fill a 59-line page, and
      // with the page line on only 56 fit.
      expected.push_back("");
      expected.push_back(kTvlxHeader);
      for (int i = 0; i < c.records_per_page[page]; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d", ++n);
        expected.push_back(util::padr(name, 30) + " " + sp(19) + " " + sp(19) + " " + sp(30) + " " + sp(30));
      }
    }
    EXPECT_EQ(file_lines(h, dir), expected);
  }
}

// An empty table truncates the old file to zero bytes and writes no header.
TEST(TextFile, EmptyTableGivesAnEmptyFileReplacingAnOldOne) {
  tavlex::test::TempDir dir;
  { std::ofstream(dir.file("OUT.LOG")) << "old contents\r\n"; }
  Harness h;
  EXPECT_TRUE(file_lines(h, dir).empty());
  EXPECT_EQ(slurp(dir.file("OUT.LOG")), "");
}

// A header longer than its width is not cut and loses its separator, so it runs into the next one.
// A value is cut to its width: ADAMS becomes "AD".
TEST(TextFile, HeaderLongerThanItsWidthRunsIntoTheNext) {
  tavlex::test::TempDir dir;
  Harness h({person("ADAMS")});
  h.st.print_options = {false, false, false, false, false, true};
  const Widths narrow{2, 10, 8, 7, 3};  // "Name" > 2, "Checked Out" = 11 > 10, "Due Back" = 8 fits
  const auto lines = file_lines(h, dir, &narrow);
  ASSERT_EQ(lines.size(), 3u);
  // "Due Back" is exactly 8 and "Comment" exactly 7, so each keeps its separating blank.
  EXPECT_EQ(lines[1], "NameChecked OutDue Back Comment Contact");
  EXPECT_EQ(lines[2], "AD " + sp(10) + " " + sp(8) + " " + sp(7) + " " + sp(3));
}

// Every value stands under its header: a short value ("No", an empty date or
// time) is filled to its column's width, and a name with letters of more than
// one byte is cut and filled by characters.
TEST(TextFile, UserReportColumnsStandUnderTheirHeaders) {
  tavlex::test::TempDir dir;
  Harness h({{{"USERNAME", util::padr("ADAMS", 64)},
              {"USERADMN", "T"},
              {"USERDATE", "19950605"},
              {"USERTIME", "13:30"},
              {"USERLOGS", "12"}},
             {{"USERNAME", util::padr("ZOË MÜLLER", 64)},
              {"USERADMN", "F"},
              {"USERDATE", ""},
              {"USERTIME", ""},
              {"USERLOGS", "3"}}});
  h.st.print_options = {false, false, false, false, false, true};
  Report r = new_report(h.st, Kind::User);
  r.file_name = dir.file("USER.LOG");
  ASSERT_TRUE(MAINPRINTF(h.env, r).ok());
  const auto lines = crlf_lines(slurp(dir.file("USER.LOG")));
  ASSERT_EQ(lines.size(), 4u);
  // The name column plus its separator spans 49 characters, counted in characters and not bytes.
  EXPECT_EQ(lines[1], "User Name" + sp(40) + "Admn Date     Time    Total");
  // (TWELVE's eight characters are cut to the column's seven.)
  EXPECT_EQ(lines[2], "ADAMS" + sp(44) + "Yes  06/05/95 01:30 P 12");
  // The multi-byte name is 10 characters, so 39 blanks bring it to 49 like ADAMS. "No" is padded
  // to the 4 of "Admn", and the empty time is 7 blanks between separators.
  EXPECT_EQ(lines[3], "ZOË MÜLLER" + sp(39) + "No     /  /  " + sp(1 + 7 + 1) + "3");
}

// In every report file each column of a record starts, counted in
// characters, where its header starts on the header line: short values
// ("No", "WIN", an empty comment), names with letters of more than one byte,
// and values cut to their width (an eight-character time in a column of
// seven) all keep the next column in place.
TEST(TextFile, EveryKindsRowsStartWhereTheirHeadersStart) {
  const struct {
    Kind kind;
    Row row;
    // Each entry is what the record's text must begin with at the character where that column's
    // header starts.
    std::array<std::string, 5> starts;  // what each column of the record starts with
  } cases[] = {
      {Kind::Tvlx,
       person("ÅSA ÖBERG", "O", 109, "19950605", 157, "19950606", "", "555"),
       {"ÅSA ÖBERG", "09:00 AM  06/05 Mon", "01:00 PM  06/06 Tue", " ", "555"}},
      {Kind::Acty,
       {{"SYSTTYPE", "WIN"},
        {"ACTYNAME", "Signed On"},
        {"ACTYDATE", "19950605"},
        {"ACTYTIME", "13:30"},
        {"USERNAME", "ZOË MÜLLER"},
        {"COMMENTS", "x"}},
       {"WIN", "Signed On", "06/05/95 @ 01:30 P", "ZOË MÜLLER", "x"}},
      {Kind::Errs,
       {{"SYSTTYPE", "WIN"},
        {"ERRSNAME", "Printer Setup Error"},
        {"ERRSDATE", "19950605"},
        {"ERRSTIME", "09:05"},
        {"USERNAME", "ZOË MÜLLER"}},
       {"WIN", "Printer Setup Error", "06/05/95", "09:05 A", "ZOË MÜLLER"}},
      {Kind::User,
       {{"USERNAME", "ZOË MÜLLER"},
        {"USERADMN", "F"},
        {"USERDATE", "19950605"},
        {"USERTIME", "13:30"},
        {"USERLOGS", "3"}},
       {"ZOË MÜLLER", "No", "06/05/95", "01:30 P", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kind_def(c.kind).code);
    tavlex::test::TempDir dir;
    Harness h({c.row});
    h.st.print_options = {false, false, false, false, false, true};
    Report r = new_report(h.st, c.kind);
    r.file_name = dir.file("OUT.LOG");
    ASSERT_TRUE(MAINPRINTF(h.env, r).ok());
    const auto lines = crlf_lines(slurp(dir.file("OUT.LOG")));
    ASSERT_EQ(lines.size(), 3u);
    const std::string& header = lines[1];
    const std::string& record = lines[2];
    std::size_t from = 0;
    for (std::size_t k = 0; k < 5; ++k) {
      // Finds each header after the previous one, so a title that also appears inside an earlier
      // header cannot match too soon.
      const std::string title = kind_def(c.kind).columns[k].header;
      const std::size_t at = header.find(title, from);
      ASSERT_NE(at, std::string::npos) << title;
      if (k) {
        EXPECT_EQ(header[at - 1], ' ') << title << " stands apart from the header before it";
      }
      from = at + title.size();
      // Counts characters before the header, then turns that character column into a byte offset
      // in the record, so names with multi-byte letters are measured in characters.
      const std::size_t column = util::char_count(header.substr(0, at));
      const std::size_t byte = util::char_bytes(record, column);
      ASSERT_LE(byte, record.size()) << title;
      EXPECT_EQ(record.substr(byte, c.starts[k].size()), c.starts[k])
          << title << " starts at character " << column << " of\n"
          << header << "\n"
          << record;
      if (k) {
        // The byte before each later column must be the separating blank, which shows the previous
        // value was padded or cut to fit.
        EXPECT_EQ(record[byte - 1], ' ') << title;
      }
    }
  }
}

// What another program stored with control characters never breaks a line
// of the file or reaches the terminal that shows it.
TEST(TextFile, ControlCharactersFromTheTableArePrintedAsQuestionMarks) {
  tavlex::test::TempDir dir;
  Harness h({person("EVE\r\nX", "O", 109, "19950605", 157, "19950606", "x\x1B[2J", "a\tb")});
  h.st.print_options = {false, false, false, false, false, true};
  const auto lines = file_lines(h, dir);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 8), "EVE??X  ");
  EXPECT_NE(lines[2].find("x?[2J"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("a?b"), std::string::npos) << lines[2];
}

// Each name fails differently: a missing directory, all blanks, a directory itself, and a device
// whose writes all fail. Only the in-out listing logs the error entry, while every kind shows the
// stop box.
TEST(TextFile, NameThatCannotBeCreated) {
  tavlex::test::TempDir dir;
  const struct {
    Kind kind;
    std::string name;
    std::vector<std::string> errors;
  } cases[] = {
      {Kind::Tvlx, dir.file("no-such-dir/TVLX.LOG"), {"Print File Creation Error In-Out Listing"}},
      {Kind::Tvlx, std::string(64, ' '), {"Print File Creation Error In-Out Listing"}},
      {Kind::Tvlx, dir.str(), {"Print File Creation Error In-Out Listing"}},
      // Created, but every write fails (a full disk): not reported as printed.
      {Kind::Tvlx, "/dev/full", {"Print File Creation Error In-Out Listing"}},
      {Kind::Acty, dir.file("no-such-dir/ACTIVITY.LOG"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h({person("ADAMS"), person("BAKER")});
    h.rows.go(1);
    Report r = new_report(h.st, c.kind);
    r.file_name = c.name;
    EXPECT_FALSE(MAINPRINTF(h.env, r).ok());
    EXPECT_EQ(h.log.errors, c.errors);
    EXPECT_TRUE(h.log.activities.empty());
    // The box names the file in full and the system's reason.
    ASSERT_EQ(h.boxes.stops.size(), 1u);
    // The box text starts with the title, an empty line, and then either the full path with the
    // system's reason or a note that no name was given.
    const std::string said = titled(h.boxes.stops)[0];
    EXPECT_EQ(said.rfind("Stop!: Print File Creation Error!\n\n", 0), 0u) << said;
    if (util::trim(c.name).empty())
      EXPECT_NE(said.find("no file name was given"), std::string::npos) << said;
    else
      EXPECT_NE(said.find(c.name + ": "), std::string::npos) << said;
    EXPECT_EQ(h.dialogs.written, std::vector<std::string>{});
    EXPECT_EQ(h.dialogs.meters_open, 0) << "progress window closed";
    // A failed write still restores the record position it started from.
    EXPECT_EQ(h.rows.position(), 1u);
  }
}

// A row holding only USERNAME is enough for a successful write, and the activity, error and user
// reports log neither an activity nor an error.
TEST(TextFile, LogsOnlyTheInOutListing) {
  tavlex::test::TempDir dir;
  for (Kind kind : {Kind::Acty, Kind::Errs, Kind::User}) {
    Harness h(std::vector<Row>{{{"USERNAME", "X"}}});
    Report r = new_report(h.st, kind);
    r.file_name = dir.file("K.LOG");
    EXPECT_TRUE(MAINPRINTF(h.env, r).ok());
    EXPECT_TRUE(h.log.activities.empty());
    EXPECT_TRUE(h.log.errors.empty());
  }
}

}  // namespace
}  // namespace tavlex::reports::test
