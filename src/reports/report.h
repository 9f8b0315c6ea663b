// The listing reports: one procedure, MAINPRINT, prints the in-out listing,
// the activity log, the error log or the user list to the printer or to a text
// file. The report walks whatever table its row source stands on, in that
// table's controlling order, and leaves the record position as it found it.
//
// The core reaches the screen and the printer through the ports below: one
// call per dialog (values in, choice out), a progress meter, and a print job
// that places text at positions given in points from the top left of the
// printable area.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/clock.h"
#include "util/date.h"
#include "util/ports.h"
#include "util/result.h"
#include "util/state.h"

namespace tavlex::reports {

// --- the four kinds ------------------------------------------------------------

enum class Kind { Tvlx, Acty, Errs, User };

struct Column {
  const char* header;
  int default_width;  // characters
  int full_width;
};

struct KindDef {
  Kind kind;
  const char* code;          // "TVLX", "ACTY", "ERRS", "USER"
  const char* title;         // initial heading line 2, and the name in log entries
  const char* default_file;  // proposed file name for output to a file
  bool logged;               // print events go to the logs
  std::array<Column, 5> columns;
};

const KindDef& kind_def(Kind kind);
// "TVLX", "ACTY", "ERRS", "USER" (exactly); none for anything else.
std::optional<Kind> kind_from_code(std::string_view code);

using Widths = std::array<int, 5>;
using Values = std::array<std::string, 5>;

Widths default_widths(Kind kind);
Widths full_widths(Kind kind);

// --- the rows ------------------------------------------------------------------

// The current record's fields, read by name.
class RecordFields {
 public:
  virtual ~RecordFields() = default;
  virtual std::string c(std::string_view field) const = 0;  // blanks kept
  virtual double n(std::string_view field) const = 0;
  virtual bool l(std::string_view field) const = 0;
  virtual util::Date d(std::string_view field) const = 0;
};

// The table a report walks, in its controlling order; deleted records unseen.
class RowSource : public RecordFields {
 public:
  virtual std::uint32_t record_count() = 0;  // the table's record count, for the meter
  virtual std::uint32_t position() = 0;      // the current record, to come back to
  virtual void restore(std::uint32_t position) = 0;
  virtual void first() = 0;
  virtual bool at_end() = 0;
  virtual void next() = 0;
};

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

// --- the ports -------------------------------------------------------------------

// A progress window with a meter from 0 to 100; closed when destroyed.
class Meter {
 public:
  virtual ~Meter() = default;
  virtual void set(int percent) = 0;
};

class NullMeter final : public Meter {
 public:
  void set(int) override {}
};

enum class Destination { Printer, File, Cancel };
enum class WidthSet { Default, Fit, Full };

// What the printer and file dialogs show and edit. Heading lines are held
// padded to 40 characters, the file name to 64.
struct ReportForm {
  std::string heading1;
  std::string heading2;
  std::string file_name;
  PrintOptions options;
  std::array<std::string, 5> headers;
  Widths widths{};
};

// Gives the widths for the dialog's three width buttons (801 default, 802 fit
// to data, 803 full) while the dialog stays open.
using WidthSource = std::function<Widths(WidthSet)>;

class ReportDialogs {
 public:
  virtual ~ReportDialogs() = default;
  // Where the report goes: the printer, a file, or nowhere (cancelled).
  virtual Destination PRINT1() = 0;
  // The printer (PRINT2) and file (PRINT3) dialogs: true on OK, with `form`
  // holding what the person set; on cancel `form` is left as it was.
  virtual bool PRINT2(ReportForm& form, const WidthSource& widths) = 0;
  virtual bool PRINT3(ReportForm& form, const WidthSource& widths) = 0;
  virtual std::unique_ptr<Meter> PRINTING() = 0;     // the meter while the report is output
  virtual std::unique_ptr<Meter> CALCULATING() = 0;  // the meter while the fit-to-data widths are found
  // The report went to this file (its full name), for the person to be told.
  virtual void file_written(const std::string& /*path*/) {}
};

// A printer font's measures, in points.
struct FontMetrics {
  double line_height = 0;
  double average_width = 0;
};

struct FontSpec {
  std::string face;
  int points = 0;
  bool bold = false;
};

// One print job. Positions are in points (1/72 inch) from the top left of the
// printable area.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual int status() const = 0;                   // greater than 0 when the printer could be opened
  virtual int make_font(const FontSpec& spec) = 0;  // a font id for say()
  virtual FontMetrics metrics(int font) const = 0;
  virtual double page_length() const = 0;  // printable page length
  virtual void start_page() = 0;
  virtual void end_page() = 0;
  virtual void say(double row, double col, std::string_view text, int font) = 0;
  virtual void end() = 0;  // ends the job and sends the document
  // After end(): whether the document reached its destination (a file
  // printer can fail to write it).
  virtual bool delivered() const { return true; }
};

// Opens print jobs on the system's default printer, without a selection dialog.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual std::unique_ptr<PrintJob> open(const std::string& document, bool landscape) = 0;
};

// Where print events are logged (the activity and error logs).
class ReportLog {
 public:
  virtual ~ReportLog() = default;
  virtual void activity(const std::string& event) = 0;
  virtual void error(const std::string& text) = 0;
};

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
