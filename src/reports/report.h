// The listing reports: one procedure, MAINPRINT, prints the in-out listing,
// the activity log, the error log or the user list to the printer or to a text
// file. The report walks whatever table its row source stands on, in that
// table's controlling order, and leaves the record position as it found it.
//
// The core reaches the table, the screen, the printer and the logs through
// the ports of row_source.h, report_ports.h and printer.h.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "reports/kinds.h"
#include "reports/printer.h"
#include "reports/report_ports.h"
#include "reports/row_source.h"
#include "util/clock.h"
#include "util/date.h"
#include "util/ports.h"
#include "util/result.h"
#include "util/state.h"

namespace tavlex::reports {

// --- the column values ------------------------------------------------------

// The five column values of the current record, uncut.
Values column_values(Kind kind, const RecordFields& rec, const ProgramState& st);
// The values the fit-to-data calculation measures: as column_values, except
// that the comment and contact of a person who is in count as empty.
Values fit_values(Kind kind, const RecordFields& rec, const ProgramState& st);
// A value cut to its column's width in characters (never padded, never
// inside a character).
std::string cut(std::string_view value, int width);
// A value cut or padded with blanks to its column's width in characters.
std::string fill(std::string_view value, int width);

// English weekday name ("Monday" ...) of a date; empty for the empty date.
std::string weekday_name(const util::Date& date);

// --- one report call --------------------------------------------------------

// Everything one report call works with.
struct ReportEnv {
  ProgramState& st;
  RowSource& rows;
  util::Clock& clock;
  util::EventPump& pump;
  util::MessageBoxes& boxes;
  ReportDialogs& dialogs;
  Printer& printer;
  ReportLog& log;
};

// --- the page layout ----------------------------------------------------------------

inline constexpr double kHeaderTop = 10;  // first heading line
inline constexpr double kLeft = 10;       // left edge of headings and column 1
inline constexpr double kColumnRow = 72;  // column headers stand on this line
inline constexpr double kFirstRow = 74;   // first record row of every page
inline constexpr double kColumnGap = 12;

struct PageLayout {
  double h = 0;               // body line height
  double pitch = 0;           // character pitch: 1.25 times the average width, via twentieths of a point
  std::array<double, 5> x{};  // column starts
  double header_row = 0;      // 72 - h
};

PageLayout page_layout(const FontMetrics& body, const Widths& widths);

// --- the procedures ---------------------------------------------------------------

// The state of one MAINPRINT call: the kind, the current widths NWID1..NWID5,
// the heading lines and the file name (the options live in ProgramState).
struct Report {
  Kind kind;
  Widths NWID{};
  std::string heading1;
  std::string heading2;
  std::string file_name;
};

// Sets up the report afresh for `kind` (widths, headings, file name).
Report new_report(const ProgramState& st, Kind kind);

// The entry point: destination, dialog, output. Leaves the row source on the
// record it was on.
void MAINPRINT(ReportEnv& env, Kind kind);
void MAINPRINT1(ReportEnv& env, Report& report);                       // the destination dialog
void MAINPRINT2(ReportEnv& env, Report& report);                       // the printer dialog, then the printout
void MAINPRINT3(ReportEnv& env, Report& report);                       // the file dialog, then the text file
void MAINPRINTP(ReportEnv& env, const Report& report, PrintJob& job);  // draws the report on a print job
// Writes the report to the trimmed file name, each of the first four values
// in its column's width. The error names the file and what went wrong; the
// stop box (which names them too) and the log entries have been given by then.
Status MAINPRINTF(ReportEnv& env, const Report& report);
// The fit-to-data widths.
Widths MAX_CALC(ReportEnv& env, Kind kind);

// The date and time line of the page header.
std::string date_time_line(ReportEnv& env);
// The same for a given moment: "06/05/95 @ 09:03:00 AM".
std::string date_time_line(const util::LocalTime& now, const ProgramState& st);

}  // namespace tavlex::reports
