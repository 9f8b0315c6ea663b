// Every procedure of the board, registered as the program runs it: the
// listing's own (by the listing window itself), check-in and check-out, the
// user list and its import, the print command and the roll-call, and the
// administration.
#pragma once

#include "util/ports.h"

namespace tavlex::gui {

class Board;

void register_board_procedures(Board& board, util::MessageBoxes& boxes);

}  // namespace tavlex::gui
