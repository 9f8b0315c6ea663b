#include "admin/people.h"

#include <unistd.h>

#include <random>

#include "store/logs.h"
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

// Whether a live record other than `mine` holds the name `key`.
bool another_holds(Session& db, const std::string& key, std::uint32_t mine) {
  if (!db.seek(key)) return false;
  for (; !db.eof() && util::upper(db.get_c("USERNAME")) == key; db.skip(1))
    if (db.recno() != mine) return true;
  return false;
}

enum class Take { Locked, Lost, None };

// Takes a freed record (a blank name, deleted or not) and leaves it current,
// locked and live.
Take take_freed(Env& env) {
  Session& db = env.db;
  db.go_top();
  db.set_deleted(false);
  const bool freed = db.seek(std::string(kNameWidth, ' '));
  db.set_deleted(true);
  if (!freed) return Take::None;
  const std::uint32_t rec = db.recno();
  if (!store::REC_LOCK(env)) return Take::None;
  db.go_to(rec);  // read again under the lock
  if (!util::trim(db.get_c("USERNAME")).empty()) {
    db.unlock();
    return Take::Lost;
  }
  if (db.is_deleted() && !db.recall()) {
    db.unlock();
    return Take::None;
  }
  return Take::Locked;
}

void back_off(Env& env) {
  static thread_local std::minstd_rand rng(static_cast<unsigned>(::getpid()) ^ std::random_device{}());
  env.clock.sleep_ms(5 + static_cast<std::int64_t>(rng() % 50));
}

}  // namespace

std::string name_key(const std::string& name) { return util::padr(util::upper(util::trim(name)), kNameWidth); }

Status open_users(Env& env) {
  Session& db = env.db;
  if (!db.use(env.st.data_file(store::kUserFile), store::kUserAlias, store::OpenMode::Shared)) return db.last_error();
  db.ord_list_clear();
  Status s = db.ord_list_add(env.st.data_file(store::kUserN1File));
  if (s) s = db.ord_list_add(env.st.data_file(store::kUserN2File));
  if (!s) {
    db.close();
    return s;
  }
  db.set_order(1);
  return {};
}

AddResult add_person(Env& env, const NewPerson& p, bool sync) {
  Session& db = env.db;
  for (int attempt = 1;; ++attempt) {
    if (db.seek(p.name)) return AddResult::Exists;
    Take took = attempt < kAttempts ? take_freed(env) : Take::None;
    if (took == Take::Lost) {
      back_off(env);
      continue;
    }
    if (took == Take::None) {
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
    if (another_holds(db, p.name, mine)) {
      db.go_to(mine);
      Status s = db.put_c("USERNAME", "");
      if (s) s = db.delete_record();
      if (s) s = db.commit();
      db.unlock();
      return AddResult::Exists;
    }
    db.go_to(mine);
    db.unlock();
    return AddResult::Added;
  }
}

}  // namespace tavlex::admin
