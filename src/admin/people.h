// Adding a person to USER.DB, shared by the user dialog and the import: finds
// a freed record or appends one and fills it in, never letting two
// workstations fill the same freed record or make the same person twice.
#pragma once

#include <string>

#include "store/env.h"
#include "util/result.h"

namespace tavlex::admin {

inline constexpr std::size_t kNameWidth = 64;

// The name as USERNAME stores it and USER.N1 seeks it: trimmed, upper case,
// padded (or cut) to 64 characters.
std::string name_key(const std::string& name);

// Opens USER.DB shared as DUSER in the current work area with USER.N1 then
// USER.N2, the name order controlling.
Status open_users(Env& env);

struct NewPerson {
  std::string name;  // as name_key() gives it
  std::string code;  // trimmed, upper case; blanks for none
  bool admin = false;
  bool alta = false;
};

enum class AddResult {
  Added,   // the record is current, written and unlocked
  Exists,  // a live record holds the name (perhaps made meanwhile by another workstation)
  Locked,  // no record could be locked within REC_LOCK's retry time
};

// Adds the person to USER.DB, open in the current work area with the name
// order (open_users). A freed record is reused: it is locked before its
// deleted mark goes and stays locked until it is written, and its name is
// read again under the lock, so a record another workstation took meanwhile
// is left alone and the search starts again. With `sync` the record is
// flushed to disk before its lock goes; without it, it is written through to
// the files (other workstations see it) and the caller flushes later.
AddResult add_person(Env& env, const NewPerson& person, bool sync);

}  // namespace tavlex::admin
