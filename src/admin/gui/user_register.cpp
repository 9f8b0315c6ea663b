/*
 * Builds one set of screens and procedures for user management and for the import of names, and
 * sets the board's two procedures to run them. Both procedures share that one set.
 */
#include "admin/gui/user_register.h"

#include <memory>

#include "admin/gui/user_dialogs.h"
#include "reports/gui/print_command.h"
#include "shell/gui/board.h"
#include "shell/gui/help_window.h"

namespace tavlex::admin::gui {

namespace {

struct Commands {
  // Members are built in declaration order. help must come first because both ports copy it. users
  // and import keep references to the ports declared before them.
  Commands(Env& env, util::MessageBoxes& boxes, QWidget* window)
      : help([window](const QString& keyword) { tavlex::gui::open_help(keyword, window); }),
        user_ports(
            window,
            [&env, &boxes, window, h = help] {
              reports::gui::print_report(env, reports::Kind::User, boxes, window, h);
            },
            help),
        import_ports(window, help),
        users(env, boxes, user_ports),
        import(env, boxes, import_ports) {}
  HelpOpener help;
  QtUserPorts user_ports;
  QtImportPorts import_ports;
  UserAdmin users;
  UserImport import;
};

}  // namespace

void register_user_procedures(tavlex::gui::Board& board, util::MessageBoxes& boxes) {
  // Both lambdas hold the shared pointer, so Commands lives as long as either procedure stays set
  // on the board.
  auto c = std::make_shared<Commands>(board.env(), boxes, &board.window());
  // What fails is said in a box by the procedure itself.
  board.procedures().set(shell::Procedure::ADMN_USER, [c] { (void)c->users.ADMN_USER(); });
  board.procedures().set(shell::Procedure::ADMN_UIMP, [c] { (void)c->import.ADMN_UIMP(); });
}

}  // namespace tavlex::admin::gui
