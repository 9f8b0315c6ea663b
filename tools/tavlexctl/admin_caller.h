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
// set); none after printing why not (exit code 1). A verb that `adds` people
// on a board with no person makes the caller its first person first,
// as administrator with alter rights, as the first sign-on would (so that the
// board never ends up with people and no administrator), and says so;
// `made_first` (when given) tells whether it did.
std::unique_ptr<identity::Caller> people_admin(const std::string& datadir, bool adds = false,
                                               bool* made_first = nullptr);

// Answers the yes/no boxes with yes (the command line is the confirmation)
// and prints stop boxes on standard error.
}  // namespace tavlex::ctl
