#include "store/people.h"

#include <unistd.h>

#include <random>

#include "store/logs.h"
#include "store/repair.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::store {

std::string person_key(std::string_view name) { return util::padr(util::upper(util::trim(name)), kNameWidth); }

Status open_people(Env& env) {
  Session& db = env.db;
  if (!db.use(env.st.data_file(kUserFile), kUserAlias, OpenMode::Shared)) return db.last_error();
  db.ord_list_clear();
  Status s = db.ord_list_add(env.st.data_file(kUserN1File));
  if (s) s = db.ord_list_add(env.st.data_file(kUserN2File));
  // What an interrupted change left behind is put right before anything is
  // looked up: a name without its entry would be added a second time.
  if (s) s = check_and_repair(db, CheckScope::Records, env.st.repairs);
  if (!s) {
    db.close();
    return s;
  }
  db.set_order(1);
  return {};
}

Freed take_freed_record(Env& env) {
  Session& db = env.db;
  db.set_deleted(false);
  const bool freed = db.seek(std::string(kNameWidth, ' '));
  db.set_deleted(true);
  if (!freed) return Freed::None;
  const std::uint32_t rec = db.recno();
  if (!REC_LOCK(env)) return Freed::Locked;
  db.go_to(rec);  // read it again under the lock
  if (!util::trim(db.get_c("USERNAME")).empty()) {
    db.unlock();
    return Freed::Lost;
  }
  if (db.is_deleted() && !db.recall()) {
    db.unlock();
    return Freed::Locked;
  }
  return Freed::Taken;
}

bool name_held_elsewhere(Session& db, const std::string& key, std::uint32_t mine) {
  if (!db.seek(key)) return false;
  for (; !db.eof() && util::upper(db.get_c("USERNAME")) == key; db.skip(1))
    if (db.recno() != mine) return true;
  return false;
}

Status give_back_record(Session& db, std::uint32_t mine) {
  db.go_to(mine);
  Status s = db.put_c("USERNAME", "");
  if (s) s = db.delete_record();
  if (s) s = db.commit();
  db.unlock();
  return s;
}

void back_off(Env& env, int base_ms, int spread_ms) {
  static thread_local std::minstd_rand rng(static_cast<unsigned>(::getpid()) ^ std::random_device{}());
  env.clock.sleep_ms(base_ms + static_cast<std::int64_t>(rng() % static_cast<unsigned>(spread_ms > 0 ? spread_ms : 1)));
}

}  // namespace tavlex::store
