// Hands the board the user management (ADMN_USER, menu item 305) and the
// import of names (ADMN_UIMP, item 306).
#pragma once

#include "util/ports.h"

namespace tavlex::gui {
class Board;
}

namespace tavlex::admin::gui {

void register_user_procedures(tavlex::gui::Board& board, util::MessageBoxes& boxes);

}  // namespace tavlex::admin::gui
