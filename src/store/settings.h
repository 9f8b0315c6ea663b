// The system record and the settings held while the program runs.
#pragma once

#include "store/env.h"
#include "util/ports.h"
#include "util/result.h"

namespace tavlex::store {

// Reads the first record of SYST.DB (opened shared as DSYST in the current work
// area, then closed) into the settings variables. When the table cannot be
// opened, or its record is there but cannot be read, it shows "File Access
// Error: SYST.DB" in a stop box and returns the error: the caller ends the
// program.
Status SYS_CHEK(Env& env, util::MessageBoxes& boxes);

// Sets the date display format from MSYSTDATE and fills MSHOW from MSYSTTIME.
void SYS_INIT(ProgramState& st);

}  // namespace tavlex::store
