#include "admin/people.h"

#include "store/logs.h"
#include "store/people.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::admin {

namespace {

using store::Session;

// How often a freed record lost to another workstation is looked for again
// before the person is appended as a new record.
constexpr int kAttempts = 8;

Status write_fields(Env& env, const NewPerson& p) {
  store::Person made = store::new_person();
  made.name = p.name;
  made.admin = p.admin;
  made.alta = p.alta;
  made.code = p.code;
  // A fixed date, stored as the date it is (never through the two-digit-year
  // window, which would make it 2080 from 2031 on).
  made.last_date = util::Date::from_ymd(1980, 1, 1);
  made.last_time = "00:00";
  return store::write_person(env.db, made);
}

}  // namespace

AddResult add_person(Env& env, const NewPerson& p, bool sync, Status* failure) {
  Session& db = env.db;
  for (int attempt = 1;; ++attempt) {
    if (db.seek(p.name)) return AddResult::Exists;
    store::Freed took = attempt < kAttempts ? store::take_freed_record(env) : store::Freed::None;
    if (took == store::Freed::Lost) {
      store::back_off(env, 5, 50);
      continue;
    }
    if (took != store::Freed::Taken) {
      if (!db.append_blank()) {
        // A table locked elsewhere, or a write that failed (a full disk).
        if (db.last_error().code == ErrorCode::Locked) return AddResult::Locked;
        if (failure) *failure = db.last_error();
        return AddResult::Failed;
      }
      if (!store::REC_LOCK(env)) return AddResult::Locked;
    }
    Status written = write_fields(env, p);
    if (written) written = sync ? db.commit() : db.flush();
    if (!written) {
      db.unlock();
      if (written.error().code == ErrorCode::Locked) return AddResult::Locked;
      if (failure) *failure = written;
      return AddResult::Failed;
    }
    // Another workstation adding the same name at the same moment: the name is
    // on disk before this check, so the later of the two sees the other's
    // record and frees its own.
    const std::uint32_t mine = db.recno();
    if (store::name_held_elsewhere(db, p.name, mine)) {
      (void)store::give_back_record(db, mine);  // best effort: the next addition takes a blank record
      return AddResult::Exists;
    }
    db.go_to(mine);
    db.unlock();
    return AddResult::Added;
  }
}

Result<bool> make_first_administrator(Env& env, const std::string& name) {
  const std::string key = store::person_key(name);
  if (util::trim(key).empty()) return false;
  auto before = store::look_up_person(env, key);
  if (!before) return before.error();
  if (before->anyone) return false;
  // Checked again under the lock: another workstation may be making the
  // first person right now.
  store::FirstPersonLock lock(env);
  if (!lock.held()) return false;
  if (Status s = store::open_people(env); !s) {
    env.db.close_all();
    return s.error();
  }
  auto now = store::look_up_in_table(env.db, key);
  if (!now || now->anyone) {
    env.db.close();
    if (!now) return now.error();
    return false;
  }
  Status failure;
  const AddResult added = add_person(env, {key, std::string(20, ' '), true, true}, true, &failure);
  env.db.close();
  switch (added) {
    case AddResult::Added:
      return true;
    case AddResult::Exists:
      return false;
    case AddResult::Locked:
      return make_error(ErrorCode::Locked, "File Access Error: " + std::string(store::kUserFile));
    case AddResult::Failed:
      break;
  }
  if (failure)
    return make_error(ErrorCode::Io, "the first person could not be added to " + std::string(store::kUserFile));
  return failure.error();
}

}  // namespace tavlex::admin
