/*
 * Registers every procedure the board's commands can start. The status and user procedures go
 * through their own registrars, the print command and the roll-call are set here, and the
 * administration comes last.
 */
#include "shell/gui/board_procedures.h"

#include "admin/gui/administration.h"
#include "admin/gui/user_register.h"
#include "reports/gui/print_command.h"
#include "shell/gui/board.h"
#include "shell/gui/help_window.h"
#include "status/gui/register.h"

namespace tavlex::gui {

void register_board_procedures(Board& board, util::MessageBoxes& boxes) {
  Env& env = board.env();
  status::gui::register_procedures(board);
  admin::gui::register_user_procedures(board, boxes);
  QWidget* window = &board.window();
  // The report's help requests open the help at their keyword, with the main window as owner.
  board.procedures().set(shell::Procedure::MAINPRINT, [&env, &boxes, window] {
    reports::gui::print_report(env, reports::Kind::Tvlx, boxes, window,
                               [window](const QString& keyword) { open_help(keyword, window); });
  });
  board.procedures().set(shell::Procedure::ROLLCALL, [&env, &boxes] { reports::gui::print_roll_call(env, boxes); });
  admin::gui::register_administration(board, boxes);
}

}  // namespace tavlex::gui
