// A report written straight to a text file, without dialogs: what the file
// dialog would write with the print options at their program-start values.
#pragma once

#include <string>

#include "reports/kinds.h"
#include "reports/printer.h"
#include "reports/report_ports.h"
#include "store/env.h"

namespace tavlex::reports {

struct FileReportRequest {
  Kind kind = Kind::Tvlx;
  std::string path;
  WidthSet widths = WidthSet::Default;
  bool by_status = false;  // the person table in status order instead of name order
};

// Opens the table a kind reports on, shared, in work area 1, as its caller has
// it: USER.DB with USER.N1 and USER.N2 (order 1, or 2 by status) for "TVLX"
// and "USER"; the log with its index, newest first, for "ACTY" and "ERRS".
// Positioned on the first record.
Status open_report_table(Env& env, Kind kind, bool by_status);

// Writes the report of the table selected in env.db to `request.path` with
// the chosen widths, headings from MSYSTNAME and the title, and every option
// at its program-start value. The print options in env.st are left as they
// were. Stop boxes go to `boxes`; log entries to `log`.
Status report_to_file(Env& env, const FileReportRequest& request, ReportLog& log, util::MessageBoxes& boxes);

// Prints the report of the table selected in env.db on `printer` as the
// printer dialog would with the request's widths and every option at its
// program-start value (`request.path` is not used): the printed layout, and
// "Printed " with the title in the log of a logged kind; "Printer Setup
// Error" when the job cannot be opened.
Status report_to_printer(Env& env, const FileReportRequest& request, Printer& printer, ReportLog& log,
                         util::MessageBoxes& boxes);

}  // namespace tavlex::reports
