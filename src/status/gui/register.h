// Hands the board the three status commands: INOUTUSR (F2 and a double click
// in the listing), INOUTMAN (F3) and INOUTQIK (F4).
#pragma once

namespace tavlex::gui {
class Board;
}

namespace tavlex::status::gui {

void register_procedures(tavlex::gui::Board& board);

}  // namespace tavlex::status::gui
