/*
 * Gives the board three status procedures that share one Commands object through a shared_ptr
 * captured by each lambda. The dialogs, message boxes and CheckInOut therefore live as long as any
 * of those procedures does. When the board has no listing window, nothing is registered.
 */
#include "status/gui/register.h"

#include <memory>

#include "shell/gui/board.h"
#include "shell/gui/help_window.h"
#include "status/gui/status_dialogs.h"
#include "util/gui/message_boxes.h"

namespace tavlex::status::gui {

namespace {

// The dialogs and the commands, alive as long as the board's procedures.
struct Commands {
  Commands(Env& env, ListingPort& listing, QWidget* window)
      : dialogs(window, [window](const QString& keyword) { tavlex::gui::open_help(keyword, window); }),
        boxes(window),
        cmd(env, listing, dialogs, boxes) {}
  QtStatusDialogs dialogs;
  tavlex::gui::QtMessageBoxes boxes;
  CheckInOut cmd;
};

}  // namespace

void register_procedures(tavlex::gui::Board& board) {
  ListingPort* listing = board.listing_window();
  if (!listing) return;
  Env& env = board.env();
  auto c = std::make_shared<Commands>(env, *listing, &board.window());
  board.procedures().set(shell::Procedure::INOUTUSR, [c] { c->cmd.INOUTUSR(); });
  board.procedures().set(shell::Procedure::INOUTMAN, [c] { c->cmd.INOUTMAN(); });
  // INOUTQIK reads the user name from env each time it runs, not once at registration.
  board.procedures().set(shell::Procedure::INOUTQIK, [c, &env] { c->cmd.INOUTQIK(env.st.user.MUSERNAME); });
}

}  // namespace tavlex::status::gui
