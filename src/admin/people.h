// Adding a person to USER.DB, shared by the user dialog and the import: finds
// a freed record or appends one and fills it in, never letting two
// workstations fill the same freed record or make the same person twice.
#pragma once

#include <string>

#include "store/env.h"
#include "store/people.h"
#include "util/result.h"

namespace tavlex::admin {

inline constexpr std::size_t kNameWidth = store::kNameWidth;

struct NewPerson {
  std::string name;  // as store::person_key() gives it
  std::string code;  // trimmed, upper case; blanks for none
  bool admin = false;
  bool alta = false;
};

enum class AddResult {
  Added,   // the record is current, written and unlocked
  Exists,  // a live record holds the name (perhaps made meanwhile by another workstation)
  Locked,  // no record could be locked within REC_LOCK's retry time
  Failed,  // the record or its index entries could not be written (a full disk): the person is not added
};

// Adds the person to USER.DB, open in the current work area with the name
// order (store::open_people). A freed record is reused: it is locked before its
// deleted mark goes and stays locked until it is written, and its name is
// read again under the lock, so a record another workstation took meanwhile
// is left alone and the search starts again. With `sync` the record is
// flushed to disk before its lock goes; without it, it is written through to
// the files (other workstations see it) and the caller flushes later. When
// the result is Failed, `failure` (when given) gets the error, naming the file.
// A new record whose entries could not be written stays blank and is found
// by the next opener's check (store::open_people), which files it as a freed
// record.
AddResult add_person(Env& env, const NewPerson& person, bool sync, Status* failure = nullptr);

// On a board with no person yet (no live record in USER.DB, read from the
// table itself), makes `name` its first person, as administrator with the
// right to change anyone's status, as the first sign-on does; true when it
// did. Nothing happens on a board that has a person, or when the lock that
// keeps two workstations from both making the first person could not be had.
// USER.DB is opened in the current work area and closed again.
Result<bool> make_first_administrator(Env& env, const std::string& name);

}  // namespace tavlex::admin
