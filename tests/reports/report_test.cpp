// Column values, fit-to-data widths, the printer layout and the report flow.
#include <gtest/gtest.h>

#include "reports/harness.h"
#include "shell/listing_rows.h"
#include "support/tempdir.h"

namespace tavlex::reports::test {
namespace {

// Each case sets the clock style and date format, builds the values of a single row and checks the
// out and back columns. Where they are shown, it also compares them with shell::when_text, so the
// report and the listing cannot drift apart. An "in" row shows both columns empty even when old
// dates remain in the record.
TEST(ColumnValues, InOutListing) {
  Harness h;
  const struct {
    const char* what;
    const char* clock;
    util::DateFormat format;
    Row row;
    std::string out, back;
  } cases[] = {
      {"out, 12-hour, American", "12", util::DateFormat::American,
       person("BAKER", "O", 109, "19950605", 157, "19950606"), "09:00 AM  06/05 Mon", "01:00 PM  06/06 Tue"},
      {"unavailable, 24-hour, ANSI", "24", util::DateFormat::Ansi,
       person("BAKER", "U", 109, "19950611", 288, "19950612"), "09:00     95.06 Sun", "23:55     95.06 Mon"},
      {"in: both empty even with old dates", "12", util::DateFormat::American,
       person("ADAMS", "I", 109, "19950605", 157, "19950606"), "", ""},
      // An empty date shows blanks, as the listing shows it.
      {"out without slot or date", "12", util::DateFormat::American, person("CROSS", "O"), std::string(19, ' '),
       std::string(19, ' ')},
      {"out with slots but no dates", "24", util::DateFormat::German, person("CROSS", "O", 109, "", 157, ""),
       "09:00" + std::string(14, ' '), "13:00" + std::string(14, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // MSHOW is rebuilt from each case's clock, so the same TIMELEFT and TIMEBACK numbers come out
    // in 12-hour or 24-hour form.
    h.st.MSHOW = util::build_slot_table(c.clock);
    h.st.date_format = c.format;
    MemoryRows rows({c.row});
    // column_values reads only the current row of rows, which here is the only one.
    const Values v = column_values(Kind::Tvlx, rows, h.st);
    EXPECT_EQ(v[1], c.out);
    EXPECT_EQ(v[2], c.back);
    // Only shown values are compared with the listing, because when_text is given the raw date and
    // slot whatever the status.
    if (!c.out.empty()) {
      // The report and the listing agree.
      const auto field = [&](const char* f) { return c.row.at(f); };
      // std::atoi turns an empty TIMELEFT into 0, so the rows without slots are never checked here
      // (their out value is 19 blanks, not empty, but they still reach this call).
      EXPECT_EQ(v[1],
                shell::when_text(util::Date::from_dtos(field("DATELEFT")), std::atoi(field("TIMELEFT").c_str()), h.st));
      EXPECT_EQ(v[2],
                shell::when_text(util::Date::from_dtos(field("DATEBACK")), std::atoi(field("TIMEBACK").c_str()), h.st));
    }
    EXPECT_EQ(v[0].size(), 64u) << "character fields arrive padded";
  }
}

// Activity rows join date and time into one "date @ time" value in 12-hour form, while error rows
// keep them as two columns. User rows turn T/F into Yes/No, an empty date into "  /  /  " and an
// empty time into eight blanks, trim the log count, and show an empty count as "0".
TEST(ColumnValues, LogsAndUsers) {
  Harness h;
  MemoryRows acty(std::vector<Row>{{{"SYSTTYPE", "WIN"},
                                    {"ACTYNAME", "Checked In X"},
                                    {"ACTYDATE", "19951224"},
                                    {"ACTYTIME", "00:15"},
                                    {"USERNAME", "ADAMS"},
                                    {"COMMENTS", "gone"}}});
  EXPECT_EQ(column_values(Kind::Acty, acty, h.st),
            (Values{"WIN", "Checked In X", "12/24/95 @ 12:15 AM", "ADAMS", "gone"}));
  MemoryRows errs(std::vector<Row>{{{"SYSTTYPE", "WIN"},
                                    {"ERRSNAME", "Printer Setup Error"},
                                    {"ERRSDATE", "19951224"},
                                    {"ERRSTIME", "21:45"},
                                    {"USERNAME", "ADAMS"}}});
  EXPECT_EQ(column_values(Kind::Errs, errs, h.st),
            (Values{"WIN", "Printer Setup Error", "12/24/95", "09:45 PM", "ADAMS"}));
  MemoryRows users(std::vector<Row>{
      {{"USERNAME", "ADAMS"}, {"USERADMN", "T"}, {"USERDATE", ""}, {"USERTIME", ""}, {"USERLOGS", "   42"}},
      {{"USERNAME", "BAKER"}, {"USERADMN", "F"}, {"USERDATE", "19950605"}, {"USERTIME", "13:30"}, {"USERLOGS", ""}}});
  EXPECT_EQ(column_values(Kind::User, users, h.st), (Values{"ADAMS", "Yes", "  /  /  ", "        ", "42"}));
  // Moves to BAKER, since column_values reads the current row only.
  users.next();
  EXPECT_EQ(column_values(Kind::User, users, h.st), (Values{"BAKER", "No", "06/05/95", "01:30 PM", "0"}));
}

// ADAMS is in, so the stale comment and contact count for nothing. The widths are therefore the 12
// of "ALEXANDRA BO" and then the header lengths 11 ("Checked Out"), 8 ("Due Back"), 7 and 7.
TEST(MaxCalc, FitsTheLongestTrimmedValueButNeverBelowTheHeader) {
  // Everyone in, no comment: columns 2 to 5 fall back to their headers.
  Harness in({person("ADAMS", "I", 0, "", 0, "", "stale comment", "stale contact"), person("ALEXANDRA BO")});
  // Starts on the second record so that the position check below shows MAX_CALC walks the rows and
  // then restores the record it found.
  in.rows.go(1);
  EXPECT_EQ(MAX_CALC(in.env, Kind::Tvlx), (Widths{12, 11, 8, 7, 7}));
  EXPECT_EQ(in.rows.position(), 1u);
  EXPECT_EQ(in.dialogs.shown, std::vector<std::string>{"CALCULATING"});
  // With two rows, the meter is set after each record to the percentage done: 1 of 2 is 50, 2 of 2
  // is 100.
  EXPECT_EQ(in.dialogs.meter_values, (std::vector<int>{50, 100}));
  EXPECT_EQ(in.dialogs.meters_open, 0);

  Harness out({person("BO", "O", 109, "19950605", 157, "19950606", "Lunch with the client", "x")});
  // "BO" is shorter than "Name", so the header's 4 wins. Out times fill 19, and "Lunch with the
  // client" is 21 characters, while the one-letter contact falls back to "Contact" at 7.
  EXPECT_EQ(MAX_CALC(out.env, Kind::Tvlx), (Widths{4, 19, 19, 21, 7}));

  Harness empty;
  // With no rows every width is its header's length, for example "User Name" is 9 and "Total" is
  // 5.
  EXPECT_EQ(MAX_CALC(empty.env, Kind::User), (Widths{9, 4, 4, 4, 5}));
}

TEST(PageLayout, PitchFromTwentiethsOfAPoint) {
  // 3.33 points = 66.6 twentieths, taken whole as 67; 67 / 16 = 4.1875.
  const PageLayout p = page_layout({9.2, 3.33}, {30, 19, 19, 30, 30});
  EXPECT_DOUBLE_EQ(p.pitch, 67 / 16.0);
  // The header row sits at 72 less the first value passed in.
  EXPECT_DOUBLE_EQ(p.header_row, 72 - 9.2);
  EXPECT_DOUBLE_EQ(p.x[0], 10);
  // Each column starts after the previous one's width times the pitch plus a fixed 12-point gap.
  EXPECT_DOUBLE_EQ(p.x[1], 10 + 30 * p.pitch + 12);
  EXPECT_DOUBLE_EQ(p.x[4], 10 + (30 + 19 + 19 + 30) * p.pitch + 4 * 12);
}

// Every generated person is out, with slots, dates, comment and contact set, so all five columns
// print a value. Names run from P100 upward.
std::vector<Row> people(int n) {
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back(person("P" + std::to_string(100 + i), "O", 109, "19950605", 157, "19950606", "comment", "contact"));
  return rows;
}

TEST(Printer, HeadingsColumnsRowsAndPageBreaks) {
  Harness h(people(30));
  // The position is checked again at the end, which shows printing restores the record it started
  // on.
  h.rows.go(3);
  Report r = new_report(h.st, Kind::Tvlx);
  FakeJob& job = h.printer.job;  // body: line 10, pitch 5; heading: line 12; page 300
  MAINPRINTP(h.env, r, job);

  // Font 1 is the 8-point regular body face and font 2 the 9-point bold heading face, as the font
  // numbers checked below show.
  ASSERT_EQ(job.fonts.size(), 2u);
  EXPECT_EQ(job.fonts[0].face, "ARIAL");
  EXPECT_EQ(job.fonts[0].points, 8);
  EXPECT_FALSE(job.fonts[0].bold);
  EXPECT_EQ(job.fonts[1].points, 9);
  EXPECT_TRUE(job.fonts[1].bold);

  // With pitch 5 and widths 30, 19, 19, 30, 30, the columns start at 10, then 10 + 150 + 12 = 172,
  // then 172 + 95 + 12 = 279, 279 + 95 + 12 = 386, and 386 + 150 + 12 = 548.
  const double x[5] = {10, 172, 279, 386, 548};
  std::vector<Said> page1, page2;
  // Splits everything said by its page so each page's headings and rows can be checked from index
  // 0.
  for (const Said& s : job.said) (s.page == 1 ? page1 : page2).push_back(s);

  // Page header: four heading lines, 12 points apart, then the column headers.
  ASSERT_GE(page1.size(), 9u);
  const char* headings[] = {"Acme Office", "In-Out Listing", "06/05/95 @ 02:07 PM", "Page 1"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(page1[i].text, headings[i]);
    EXPECT_DOUBLE_EQ(page1[i].row, 10 + 12 * i);
    EXPECT_DOUBLE_EQ(page1[i].col, 10);
    EXPECT_EQ(page1[i].font, 2);
  }
  const char* headers[] = {"NAME", "CHECKED OUT", "DUE BACK", "COMMENT", "CONTACT"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(page1[4 + k].text, headers[k]);
    EXPECT_DOUBLE_EQ(page1[4 + k].row, 62);
    EXPECT_DOUBLE_EQ(page1[4 + k].col, x[k]);
    EXPECT_EQ(page1[4 + k].font, 1);
  }
  // Rows from 74, 10 apart, until the next row would reach 300 - 10: 22 rows.
  EXPECT_EQ(page1.size(), 9u + 22 * 5);
  EXPECT_EQ(page1[9].text, util::padr("P100", 30));
  EXPECT_EQ(page1[10].text, "09:00 AM  06/05 Mon");
  EXPECT_DOUBLE_EQ(page1[9].row, 74);
  EXPECT_DOUBLE_EQ(page1.back().row, 284);
  EXPECT_DOUBLE_EQ(page1.back().col, x[4]);
  EXPECT_EQ(page1.back().text, util::padr("contact", 30));

  // The other 8 of the 30 people go on page 2, starting with P122 at the first row position and
  // under a full set of headings.
  EXPECT_EQ(page2.size(), 9u + 8 * 5);
  EXPECT_EQ(page2[3].text, "Page 2");
  EXPECT_DOUBLE_EQ(page2[9].row, 74);
  EXPECT_EQ(page2[9].text, util::padr("P122", 30));
  EXPECT_EQ(job.pages_started, 2);
  EXPECT_EQ(job.pages_ended, 2);
  EXPECT_EQ(h.rows.position(), 3u);
  EXPECT_EQ(h.dialogs.meters_open, 0);
}

// An empty table still begins and ends one page, but says nothing on it, not even headings.
TEST(Printer, EmptyTablePrintsOneBlankPage) {
  Harness h;
  MAINPRINTP(h.env, new_report(h.st, Kind::Tvlx), h.printer.job);
  EXPECT_TRUE(h.printer.job.said.empty());
  EXPECT_EQ(h.printer.job.pages_started, 1);
  EXPECT_EQ(h.printer.job.pages_ended, 1);
}

// With every option off but the last, only five column headers and the single row's five values
// are said, 10 in all.
TEST(Printer, OptionsOffLeaveOnlyTheColumnHeaders) {
  Harness h(people(1));
  h.st.print_options = {false, false, false, false, false, true};
  Report r = new_report(h.st, Kind::Acty);
  MAINPRINTP(h.env, r, h.printer.job);
  ASSERT_EQ(h.printer.job.said.size(), 10u);
  EXPECT_EQ(h.printer.job.said[0].text, "APP");
  EXPECT_EQ(h.printer.job.said[4].text, "CHECK-OUT COMMENTS");
}

// With status 1 the job prints and only the in-out listing logs an activity. With status 0 nothing
// is said, both kinds show the stop box, and only the in-out listing logs the error. The job is
// ended either way, and the landscape choice made in the form reaches the printer whatever the
// status.
TEST(Flow, PrinterOpenedOrNot) {
  const struct {
    Kind kind;
    int status;
    std::vector<std::string> activities, errors, stops;
  } cases[] = {
      {Kind::Tvlx, 1, {"Printed In-Out Listing"}, {}, {}},
      {Kind::Tvlx, 0, {}, {"Printer Setup Error"}, {"Stop!: Printer Setup Error!"}},
      {Kind::Errs, 1, {}, {}, {}},
      {Kind::Errs, 0, {}, {}, {"Stop!: Printer Setup Error!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kind_def(c.kind).code) + " status " + std::to_string(c.status));
    Harness h(people(2));
    h.printer.job.status_value = c.status;
    h.dialogs.destination = Destination::Printer;
    h.dialogs.edit = [](ReportForm& f, const WidthSource&) { f.options.landscape = true; };
    MAINPRINT(h.env, c.kind);
    EXPECT_EQ(h.dialogs.shown.at(1), "PRINT2");
    EXPECT_EQ(h.printer.document, "TAVLEX.DOC");
    EXPECT_TRUE(h.printer.landscape);
    EXPECT_EQ(h.printer.job.said.empty(), c.status == 0);
    EXPECT_TRUE(h.printer.job.ended);
    EXPECT_EQ(h.log.activities, c.activities);
    EXPECT_EQ(h.log.errors, c.errors);
    EXPECT_EQ(titled(h.boxes.stops), c.stops);
  }
}

// With confirm false the form is dropped for each destination: no printer is opened, nothing is
// logged, the heading change is discarded, print_options stays at its default, and no file
// appears.
TEST(Flow, CancelAnywherePrintsNothing) {
  tavlex::test::TempDir dir;
  for (Destination d : {Destination::Cancel, Destination::Printer, Destination::File}) {
    Harness h(people(2));
    h.dialogs.destination = d;
    h.dialogs.confirm = false;
    h.dialogs.edit = [&](ReportForm& f, const WidthSource&) { f.options.heading1 = false; };
    MAINPRINT(h.env, Kind::Tvlx);
    EXPECT_EQ(h.printer.opened, 0);
    EXPECT_TRUE(h.log.activities.empty() && h.log.errors.empty());
    EXPECT_EQ(h.st.print_options, PrintOptions{});
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The first run saves the form's options into print_options. The second run, cancelled, shows that
// those options come back while the heading and widths return to their defaults.
TEST(Flow, OptionsOutliveTheCallHeadingsAndWidthsDoNot) {
  tavlex::test::TempDir dir;
  Harness h({person("ALEXANDRA", "I")});
  h.dialogs.destination = Destination::File;
  h.dialogs.edit = [&](ReportForm& f, const WidthSource& widths) {
    EXPECT_EQ(f.file_name, util::padr("TVLX.LOG", 64));
    EXPECT_EQ(f.heading1, util::padr("Acme Office", 40));
    EXPECT_EQ(f.headers[1], "Checked Out");
    // The full widths are the stored field sizes; the fit widths replace them just below.
    f.widths = widths(WidthSet::Full);
    EXPECT_EQ(f.widths, (Widths{64, 19, 19, 40, 40}));
    f.widths = widths(WidthSet::Fit);  // the fit-to-data button
    f.heading1 = util::padr("Changed", 40);
    f.options = {false, false, false, false, true, false};
    f.file_name = dir.file("FIT.LOG");
  };
  MAINPRINT(h.env, Kind::Tvlx);
  // The fit widths come out as 9, 11, 8, 7, 7. "Name" is padded to 9 plus a separator, "Checked
  // Out" fills its 11 exactly, and the in person's blank columns take 1+11+1+8+1+7+1+7 spaces. The
  // file uses the title-case headers, not the printer's upper case.
  EXPECT_EQ(slurp(dir.file("FIT.LOG")), "\r\nName      Checked Out Due Back Comment Contact\r\nALEXANDRA" +
                                            std::string(1 + 11 + 1 + 8 + 1 + 7 + 1 + 7, ' ') + "\r\n");
  EXPECT_EQ(h.st.print_options, (PrintOptions{false, false, false, false, true, false}));

  // With no edit and confirm false, the dialog is shown and cancelled, which records the form it
  // was opened with in last_form.
  h.dialogs.edit = nullptr;
  h.dialogs.confirm = false;
  MAINPRINT(h.env, Kind::Tvlx);
  EXPECT_EQ(h.dialogs.last_form.options, (PrintOptions{false, false, false, false, true, false}));
  EXPECT_EQ(h.dialogs.last_form.heading1, util::padr("Acme Office", 40));
  EXPECT_EQ(h.dialogs.last_form.widths, default_widths(Kind::Tvlx));
}

}  // namespace
}  // namespace tavlex::reports::test
