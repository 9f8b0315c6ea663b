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

// Whether the person's record, after a check-in or check-out, holds the
// status, comment and due-back date it was given. The status writes release
// the record without saying whether it and its keys could be written (an
// index or the table held by a stopped workstation past the lock wait); a
// write that failed leaves the record as it was.
bool record_holds(const store::Session& db, const std::string& status, const std::string& comment,
                  const util::Date& back);

// The failure line of a status write: "Record Access Error: USER.DB", with the
// reason when another workstation held a file past the lock wait.
std::string record_access_error(const store::Session& db);

// "NAME" from the positional words (a name may be given in several words).
std::string name_from_words(const std::vector<std::string>& words);

}  // namespace tavlex::ctl
