// Registers the administration procedures of the system and in-out setup,
// the log reviews, the index rebuild and the summary with the board.
#pragma once

#include "util/ports.h"

namespace tavlex::gui {
class Board;
}

namespace tavlex::admin::gui {

void register_administration(tavlex::gui::Board& board, util::MessageBoxes& boxes);

}  // namespace tavlex::admin::gui
