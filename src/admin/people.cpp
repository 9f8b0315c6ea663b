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
  Status s;
  auto c = [&](const char* f, const std::string& v) {
    if (s) s = db.put_c(f, v);
  };
  auto n = [&](const char* f, double v) {
    if (s) s = db.put_n(f, v);
  };
  auto l = [&](const char* f, bool v) {
    if (s) s = db.put_l(f, v);
  };
  c("USERNAME", p.name);
  l("USERADMN", p.admin);
  l("USERALTA", p.alta);
  c("USERSTAT", "I");
  n("USERSORT", 1);
  n("USERWALL", 1);
  c("USERFONT", "A");
  n("USERSIZE", 12);
  c("USERFACE", "R");
  n("USERFORE", 2);
  n("USERBACK", 16);
  c("USERCODE", p.code);
  if (s) s = db.put_d("USERDATE", util::text_to_date("01/01/80", env.st.date_format, env.clock.today()));
  c("USERTIME", "00:00");
  n("USERLOGS", 0);
  n("USERCOL1", 20);
  n("USERCOL2", 140);
  n("USERCOL3", 120);
  n("USERCOL4", 120);
  n("USERCOL5", 170);
  n("USERCOL6", 170);
  l("USERCOLS", true);
  l("USERTONE", true);
  l("USERZOOM", true);
  c("USERHOTK", "Q");
  l("USERHOTE", true);
  l("USERHOTX", true);
  c("USERHOTP", "C:\\TEMP");
  c("USERCOMM", "Default Comment");
  c("USERCONT", "Default Contact");
  return s;
}

}  // namespace

AddResult add_person(Env& env, const NewPerson& p, bool sync) {
  Session& db = env.db;
  for (int attempt = 1;; ++attempt) {
    if (db.seek(p.name)) return AddResult::Exists;
    store::Freed took = attempt < kAttempts ? store::take_freed_record(env) : store::Freed::None;
    if (took == store::Freed::Lost) {
      store::back_off(env, 5, 50);
      continue;
    }
    if (took != store::Freed::Taken) {
      if (!db.append_blank()) return AddResult::Locked;
      if (!store::REC_LOCK(env)) return AddResult::Locked;
    }
    if (!write_fields(env, p) || (sync && !db.commit())) {
      db.unlock();
      return AddResult::Locked;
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
