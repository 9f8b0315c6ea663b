// The roll-call: in an evacuation, who is in now. Every person whose status is
// "I", by name, with the time of the last change of their status when the
// activity log still tells it, a count line, under the installation name, the
// title "Roll-Call" and the date and time. It goes to the printer at once
// (no dialogs: it is wanted in a hurry) or to a text file, and logs
// "Printed Roll-Call" or "Printed to File Roll-Call" as the other reports do.
#pragma once

#include <string>
#include <vector>

#include "reports/printer.h"
#include "reports/report_ports.h"
#include "store/env.h"

namespace tavlex::reports {

inline constexpr const char* kRollCallTitle = "Roll-Call";
inline constexpr const char* kRollCallFile = "ROLLCALL.LOG";
// How far back the activity log is searched for the last changes, in entries.
inline constexpr std::uint32_t kRollCallLogReach = 100000;

struct RollCallEntry {
  std::string name;   // trimmed
  std::string since;  // "06/05/95 @ 09:03 AM", empty when the log does not tell
};

struct RollCall {
  std::string installation;  // MSYSTNAME, trimmed
  std::string date_line;     // as the reports' page header
  std::vector<RollCallEntry> entries;
  std::string count_line() const;  // "Persons in: N"
};

// Reads the roll-call from USER.DB open in work area 1 (in whatever order)
// and from the activity log, which it opens in a work area of its own and
// closes again. The current work area is left as it was.
Result<RollCall> read_roll_call(Env& env);

// The text lines: the headings, the column headers, one line per person and
// the count line.
std::vector<std::string> roll_call_lines(const RollCall& rc);
// The roll-call drawn on a print job: headings, "Page N" and the column
// headers on every page, the count line after the last person.
void print_roll_call(const RollCall& rc, PrintJob& job);

// To the printer (the board's File menu): reads, prints, logs. A stop box
// and the error log tell when the printer or the tables cannot be had.
void ROLLCALL(Env& env, Printer& printer, ReportLog& log, util::MessageBoxes& boxes);
// To a text file with CR LF line ends; logs "Printed to File Roll-Call", or
// "Print File Creation Error Roll-Call" when the file cannot be written.
Status roll_call_to_file(Env& env, const std::string& path, ReportLog& log);

}  // namespace tavlex::reports
