// The print command of the board and of the administration screens: MAINPRINT
// on the table selected in env.db, with the Qt dialogs and the default printer.
#pragma once

#include "reports/gui/report_dialogs.h"
#include "store/env.h"

namespace tavlex::reports::gui {

void print_report(Env& env, Kind kind, util::MessageBoxes& boxes, QWidget* parent = nullptr, HelpHook help = {});
// The roll-call, straight to the default printer.
void print_roll_call(Env& env, util::MessageBoxes& boxes);

}  // namespace tavlex::reports::gui
