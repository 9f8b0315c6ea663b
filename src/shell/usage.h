// The board program's command line: what "tavlex --help" prints and what its
// manual page says.
#pragma once

#include <vector>

#include "util/help.h"

namespace tavlex::shell {

const util::ProgramHelp& board_help();

// The environment that says who the person is and where their KESTRIN.INI
// lives: the same for the board and the command-line tool.
std::vector<util::HelpEntry> person_environment();

}  // namespace tavlex::shell
