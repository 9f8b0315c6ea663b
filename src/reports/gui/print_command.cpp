#include "reports/gui/print_command.h"

#include "reports/gui/qt_printer.h"
#include "reports/session_report.h"

namespace tavlex::reports::gui {

void print_report(Env& env, Kind kind, util::MessageBoxes& boxes, QWidget* parent, HelpHook help) {
  QtReportDialogs dialogs(parent, std::move(help));
  QtPrinter printer;
  MAINPRINT(env, kind, dialogs, printer, boxes);
}

}  // namespace tavlex::reports::gui
