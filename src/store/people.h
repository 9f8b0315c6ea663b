// The person table as every part of the board opens and grows it: USER.DB with
// its two orders, the name key, and the steps that let several workstations
// make new people at the same moment without filling one freed record twice or
// making one person twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/env.h"
#include "util/result.h"

namespace tavlex::store {

inline constexpr std::size_t kNameWidth = 64;

// The name as USERNAME stores it and USER.N1 seeks it: trimmed, upper case,
// padded (or cut) to 64 characters. Seeking the whole key never matches a
// longer name that merely begins with it.
std::string person_key(std::string_view name);

// Opens USER.DB shared as DUSER in the current work area with USER.N1 then
// USER.N2, the name order controlling, after checking both orders against
// every record and repairing them when an interrupted change left them out of
// step; what was repaired goes to env.st.repairs for the caller to tell. On
// failure (also when something found could not be repaired) nothing stays open.
Status open_people(Env& env);

enum class Freed {
  Taken,   // a freed record is current, locked and live, ready to be filled
  Lost,    // another workstation took the freed record first: look again
  None,    // there is no freed record
  Locked,  // the freed record could not be locked within REC_LOCK's retries
};

// Finds a freed record (an all-blank name, deleted or not) in the name order,
// locks it, reads it again under the lock and removes its deleted mark.
Freed take_freed_record(Env& env);

// Whether a live record other than `mine` holds the name `key`. After writing
// a new person to disk, the later of two workstations making the same person
// at once sees the other's record this way.
bool name_held_elsewhere(Session& db, const std::string& key, std::uint32_t mine);

// Frees record `mine` again (blank name, deleted mark), writes it and unlocks it.
Status give_back_record(Session& db, std::uint32_t mine);

// A short random pause so that two workstations that lost to each other do
// not meet again in step: `base_ms` plus up to `spread_ms`.
void back_off(Env& env, int base_ms, int spread_ms);

}  // namespace tavlex::store
