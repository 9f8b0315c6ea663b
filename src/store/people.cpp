/*
 * Opens the person table with its two name orders and gives the steps that several workstations
 * use when making a person at once: taking a freed record under its lock, checking that no other
 * record holds the name, and freeing the record again. Most functions work on the Session of
 * env.db, changing its work area, its order or its deleted filter, and in places restoring them.
 * look_up_in_table and look_up_person read the table in record order, so a damaged index changes
 * nothing. FirstPersonLock and back_off keep two workstations from meeting in step.
 */
#include "store/people.h"

#include <unistd.h>

#include <random>

#include "store/file.h"
#include "store/logs.h"
#include "store/records.h"
#include "store/repair.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::store {

std::string person_key(std::string_view name) {
  // Cleaning and trimming come before upper-casing and padding, so "  ann " becomes "ANN" followed
  // by 61 blanks, and a name longer than 64 characters is cut.
  return util::padr(util::upper(util::trim(util::clean_text(name))), kNameWidth);
}

Status index_failure(const char* file, const Status& s) {
  if (s) return s;
  const Error& e = s.error();
  switch (e.code) {
    case ErrorCode::InUse:
    case ErrorCode::Io:
    case ErrorCode::Locked:
    case ErrorCode::Denied:
      return s;  // the message names the file and the cause
    case ErrorCode::NotFound:
      return make_error(e.code, std::string("index ") + file + " missing: run reindex");
    default:
      return make_error(ErrorCode::Damaged, std::string("index ") + file + " damaged: run reindex (" + e.message + ")");
  }
}

Status repair_people(Env& env) { return check_and_repair(env.db, CheckScope::Records, env.st.repairs); }

// The orders are added N1 then N2, so set_order(1) makes the name order controlling. Each step
// runs only if the one before it succeeded, and any failure closes the table so nothing stays
// open.
Status open_people(Env& env, bool check) {
  Session& db = env.db;
  if (!db.use(env.st.data_file(kUserFile), kUserAlias, OpenMode::Shared)) return db.last_error();
  db.ord_list_clear();
  Status s = index_failure(kUserN1File, db.ord_list_add(env.st.data_file(kUserN1File)));
  if (s) s = index_failure(kUserN2File, db.ord_list_add(env.st.data_file(kUserN2File)));
  // What an interrupted change left behind is put right before anything is
  // looked up: a name without its entry would be added a second time.
  if (s && check) s = repair_people(env);
  if (!s) {
    db.close();
    return s;
  }
  db.set_order(1);
  return {};
}

Freed take_freed_record(Env& env) {
  Session& db = env.db;
  // Deleted records are made visible for this one seek and hidden again right after, so a freed
  // record is found whether or not it carries the deleted mark; 64 blanks are the key of a blank
  // name.
  db.set_deleted(false);
  const bool freed = db.seek(std::string(kNameWidth, ' '));
  db.set_deleted(true);
  if (!freed) return Freed::None;
  const std::uint32_t rec = db.recno();
  if (!REC_LOCK(env)) return Freed::Locked;
  db.go_to(rec);  // read it again under the lock
  // Another workstation may have filled the record between the seek and the lock: a name now means
  // it is lost, and its lock is let go.
  if (!util::trim(db.get_c("USERNAME")).empty()) {
    db.unlock();
    return Freed::Lost;
  }
  if (db.is_deleted() && !db.recall()) {
    db.unlock();
    return Freed::Locked;
  }
  // On Taken the lock stays held for the caller, who fills and writes the record.
  return Freed::Taken;
}

// Walks the run of records whose upper-cased USERNAME equals the key, starting at the seek's hit;
// the first record whose number is not `mine` answers true.
bool name_held_elsewhere(Session& db, const std::string& key, std::uint32_t mine) {
  if (!db.seek(key)) return false;
  for (; !db.eof() && util::upper(db.get_c("USERNAME")) == key; db.skip(1))
    if (db.recno() != mine) return true;
  return false;
}

Status give_back_record(Session& db, std::uint32_t mine) {
  db.go_to(mine);
  Status s = free_person_record(db);
  if (s) s = db.commit();
  // Unlocks even when freeing or committing failed, and returns the first failure.
  db.unlock();
  return s;
}

Result<TableLookup> look_up_in_table(Session& db, const std::string& key) {
  const int order = db.index_ord();
  const std::uint32_t here = db.recno();
  // Order 0 reads every row in record order. The order and the record position are put back before
  // the result is checked, so the caller's pointer is unchanged even when the read failed.
  db.set_order(0);
  Session::OrderRows rows;
  const Status read = db.read_order(rows);
  db.set_order(order);
  db.go_to(here);
  if (!read) return read.error();
  TableLookup found;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Session::RecordView r = db.view(rows.record(i));
    if (r.deleted()) continue;
    const std::string name = r.get_c("USERNAME");
    if (util::trim(name).empty()) continue;  // a freed record
    found.anyone = true;
    // Only the first live record that matches fills the fields; `anyone` is set by any live named
    // record.
    if (!key.empty() && !found.found && person_key(name) == key) {
      found.found = true;
      found.name = name;
      found.admin = r.get_l("USERADMN");
      found.alta = r.get_l("USERALTA");
    }
  }
  return found;
}

Result<TableLookup> look_up_person(Env& env, const std::string& key) {
  Session& db = env.db;
  if (!db.use(env.st.data_file(kUserFile), kUserAlias, OpenMode::Shared)) return db.last_error();
  auto found = look_up_in_table(db, key);
  // The table is closed whether or not the read succeeded.
  db.close();
  return found;
}

FirstPersonLock::FirstPersonLock(Env& env) {
  syst_.set_clock(&env.clock);
  // held_ stays false when SYST.DB cannot be opened, is read-only or has no record. Otherwise
  // rlock is retried through pause_for_lock until the lock is taken or the default wait's limit
  // runs out.
  if (!syst_.use(env.st.data_file(kSystFile), kSystAlias, OpenMode::Shared) || syst_.read_only()) return;
  syst_.go_top();
  if (syst_.eof()) return;
  const LockWait wait{&env.clock, default_lock_wait().limit_ms};
  std::int64_t waited = 0, step = 1;
  while (!(held_ = syst_.rlock()))
    if (!pause_for_lock(wait, waited, step)) return;
}

std::string person_gone_text(const std::string& name) {
  return "Your record (" + util::trim(name) +
         ") is no longer on the board: it was deleted on another workstation since you signed on.";
}

void back_off(Env& env, int base_ms, int spread_ms) {
  // The generator is seeded once per thread from the process id and random_device, so workstations
  // draw different pauses.
  static thread_local std::minstd_rand rng(static_cast<unsigned>(::getpid()) ^ std::random_device{}());
  // A spread of zero or less counts as 1, so the modulo never divides by zero; the pause is then
  // exactly base_ms.
  env.clock.sleep_ms(base_ms + static_cast<std::int64_t>(rng() % static_cast<unsigned>(spread_ms > 0 ? spread_ms : 1)));
}

}  // namespace tavlex::store
