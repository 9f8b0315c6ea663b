// What the verbs "out" and "in" share: the caller, the person table open as
// the board opens it, the person found by name and the right to change them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "identity/caller.h"

namespace tavlex::ctl {

struct StatusTarget {
  std::unique_ptr<identity::Caller> caller;
  std::string name;  // the person's name as stored, trimmed
};

// Identifies the caller (with alter rights from the caller's own record, when
// there is one), opens USER.DB with both orders in work area 1 and stands on
// the person `name`. Checks the right to change that person: their own
// record, alter rights, no code, or `code` equal to the person's code.
// On failure prints the reason and returns the exit code in `exit_code`.
std::optional<StatusTarget> find_status_target(const std::string& datadir, const std::string& name,
                                               const std::optional<std::string>& code, int& exit_code);

// The end of "out" and "in" once the change `s` was tried: on success prints
// `done` ("Checked Out NAME") and exits 0; a lock another workstation held, or
// a write that failed, goes to the error log as "Record Access Error: USER.DB"
// and exits 1 with the reason (the file and, for a full disk, "disk full").
// Closes every table.
int finish_status_change(StatusTarget& target, const Status& s, const std::string& done);

// "NAME" from the positional words (a name may be given in several words).
std::string name_from_words(const std::vector<std::string>& words);

}  // namespace tavlex::ctl
