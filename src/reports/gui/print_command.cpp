/*
 * Wires the Qt collaborators to the report routines: each call builds its dialogs, printer and log
 * on the stack, and they live only for that one MAINPRINT or ROLLCALL run.
 */
#include "reports/gui/print_command.h"

#include "reports/gui/qt_printer.h"
#include "reports/roll_call.h"
#include "reports/session_report.h"

namespace tavlex::reports::gui {

void print_report(Env& env, Kind kind, util::MessageBoxes& boxes, QWidget* parent, HelpHook help) {
  QtReportDialogs dialogs(parent, std::move(help));
  QtPrinter printer;
  MAINPRINT(env, kind, dialogs, printer, boxes);
}

void print_roll_call(Env& env, util::MessageBoxes& boxes) {
  QtPrinter printer;
  StoreReportLog log(env);
  ROLLCALL(env, printer, log, boxes);
}

}  // namespace tavlex::reports::gui
