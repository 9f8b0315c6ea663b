// Who may run the administration procedures: persons whose record carries the
// administrator right (MUSERADMN). Every procedure checks it itself, so a
// caller that reaches it without the menu is refused too.
#pragma once

#include <string>

#include "store/env.h"
#include "util/result.h"

namespace tavlex::admin {

// The text of the refusal.
inline constexpr const char* kNoAdminRight = "Administrator rights are needed for this command.";

// Ok when the signed-on person is an administrator; Denied otherwise.
Status require_admin(const ProgramState& st);

// For the command-line tools: loads the caller's administrator right from
// their record in USER.DB (found by the name in MUSERNAME, reading the table
// itself, not its indexes: store::look_up_person) into MUSERADMN, and
// MUSERNAME as stored. A board with no person at all (no live record in the
// table) is open to every caller (MUSERADMN becomes true). A caller who has
// no record on a board that has persons is refused with Denied. Every table
// is closed afterwards.
Status load_caller_right(Env& env);

}  // namespace tavlex::admin
