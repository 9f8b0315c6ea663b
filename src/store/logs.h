// The record-change rule and the two logs.
#pragma once

#include <optional>
#include <string>

#include "store/env.h"

namespace tavlex::store {

// Locks the current record of the current work area: one try, then five more,
// each after a one-second wait during which pending events are processed, and
// a last one-second wait after the sixth failed try. True when locked. A
// table that can only be read here is refused at once, without waiting.
bool REC_LOCK(Env& env);

// The refusal of a change to `file`, open in the current work area, when it
// could only be opened for reading (a read-only share, or no write
// permission); success otherwise.
Status writable(const Session& db, const std::string& file);
// Its text.
std::string read_only_text(const std::string& file);

// Appends an activity entry to ACTY.DB (work area 9) when MSYSTACTY is on;
// the comment is written only when one is given. Work area 1 is current again
// afterwards with its record unchanged. What an interrupted change left out of
// step in the log is repaired first (two reads when nothing is). Never fails
// visibly: the first entry that could not be written leaves its reason in
// st.log_failure, for a caller that reports what it did (it empties it).
void LOGACTY(Env& env, const std::string& event, const std::optional<std::string>& comment = std::nullopt);

// Appends an error entry to ERRS.DB when MSYSTERRS is on; as LOGACTY otherwise.
void LOGERRS(Env& env, const std::string& error);

}  // namespace tavlex::store
