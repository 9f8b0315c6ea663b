// What the administration verbs share: the caller identified as the board
// identifies the signed-on person, with their administrator right loaded from
// their record (open to everyone on a board with no person at all).
#pragma once

#include <memory>
#include <string>

#include "identity/caller.h"
#include "util/ports.h"

namespace tavlex::ctl {

// The caller, or none after printing why not (exit code 1).
std::unique_ptr<identity::Caller> admin_caller(const std::string& datadir);

// The caller of the verbs that manage people: allowed when their record has
// administrator rights or the board has no person yet (MUSERADMN is then
// set); none after printing why not (exit code 1). What the check of USER.DB
// repaired is printed.
std::unique_ptr<identity::Caller> people_admin(const std::string& datadir);

// Answers the yes/no boxes with yes (the command line is the confirmation)
// and prints stop boxes on standard error.
}  // namespace tavlex::ctl
