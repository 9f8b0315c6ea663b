#include "admin/people.h"

#include "store/logs.h"
#include "store/people.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::admin {

namespace {

using store::Session;

// How often a freed record lost to another workstation is looked for again
// before the person is appended as a new record.
constexpr int kAttempts = 8;

Status write_fields(Env& env, const NewPerson& p) {
  Session& db = env.db;
  Status s = store::write_new_person_defaults(db);
  auto c = [&](const char* f, const std::string& v) {
    if (s) s = db.put_c(f, v);
  };
  auto l = [&](const char* f, bool v) {
    if (s) s = db.put_l(f, v);
  };
  c("USERNAME", p.name);
  l("USERADMN", p.admin);
  l("USERALTA", p.alta);
  c("USERCODE", p.code);
  if (s) s = db.put_d("USERDATE", util::text_to_date("01/01/80", env.st.date_format, env.clock.today()));
  c("USERTIME", "00:00");
  return s;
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
      (void)store::give_back_record(db, mine);
      return AddResult::Exists;
    }
    db.go_to(mine);
    db.unlock();
    return AddResult::Added;
  }
}

}  // namespace tavlex::admin
