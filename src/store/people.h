// The person table as every part of the board opens and grows it: USER.DB with
// its two orders, the name key, and the steps that let several workstations
// make new people at the same moment without filling one freed record twice or
// making one person twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/env.h"
#include "store/session.h"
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
// failure (also when something found could not be repaired) nothing stays open;
// an index file that cannot be opened is named with what to do ("index USER.N1
// damaged: run reindex", "index USER.N2 missing: run reindex").
// A reader that walks an order whole and watches it (Session::read_order
// reports an entry out of step or missing) may leave the check out
// (`check` false) and call repair_people when the walk found trouble.
Status open_people(Env& env, bool check = true);

// Checks and repairs the orders of USER.DB, open in the current work area, as
// open_people does; what was repaired goes to env.st.repairs.
Status repair_people(Env& env);

// The failure of opening an index file, said as the person needs it: a
// damaged or missing index names the file and the rebuild; a file in use or
// an error of the system (naming the file and the cause) as it is.
Status index_failure(const char* file, const Status& s);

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

// A person of USER.DB as the table itself holds them, read without its
// indexes: the rights checks use it, so that an index that is damaged or
// emptied neither hides a person nor makes the board look empty.
struct TableLookup {
  bool anyone = false;  // a live person: a record not marked deleted, with a name
  bool found = false;   // the record of the key asked for, when there was one
  std::string name;     // its USERNAME as stored
  bool admin = false;   // its USERADMN
  bool alta = false;    // its USERALTA
};
// Reads the table open in the current work area (USER.DB) in record order,
// all at one moment, without moving its record pointer or changing its order.
// `key` (as person_key gives it; empty: none) is the person looked for.
Result<TableLookup> look_up_in_table(Session& db, const std::string& key = "");
// The same on USER.DB opened shared and alone (no index) in the current work
// area, which is closed again.
Result<TableLookup> look_up_person(Env& env, const std::string& key = "");

// Held while the first person of a board is made: the lock of the system
// record (SYST.DB record 1), taken by a session of its own and waited for as
// long as a record lock, so that of two workstations making the first person
// at the same moment the later one finds the board no longer empty. Not held
// when it could not be had (the caller then treats the board as not empty).
class FirstPersonLock {
 public:
  explicit FirstPersonLock(Env& env);
  bool held() const { return held_; }

 private:
  Session syst_;
  bool held_ = false;
};

// What the signed-on person is told when they act on their own record and it
// is gone (deleted on another workstation since they signed on).
std::string person_gone_text(const std::string& name);

// A short random pause so that two workstations that lost to each other do
// not meet again in step: `base_ms` plus up to `spread_ms`.
void back_off(Env& env, int base_ms, int spread_ms);

}  // namespace tavlex::store
