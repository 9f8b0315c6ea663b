#include "admin/users.h"

#include <cstdio>

#include "admin/people.h"
#include "store/logs.h"
#include "store/records.h"
#include "store/repair.h"
#include "util/convert.h"
#include "util/text.h"

namespace tavlex::admin {

namespace {

constexpr const char* kUserAccess = "File Access Error: USER.DB";

std::string total_text(double logs) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6.0f", logs);
  return buf;
}

// The stop box's text for a change of the list that could not be written.
std::string write_failure_text(const Error& e) { return "The change could not be saved.\n\n" + e.message; }

}  // namespace

std::string USER_ADMN(bool admin) { return admin ? "Yes" : "No "; }
std::string USER_ALTA(bool alta) { return alta ? "Yes" : "No "; }

std::vector<UserRow> user_rows(Env& env) {
  store::Session& db = env.db;
  std::vector<UserRow> rows;
  if (!db.used()) return rows;
  const std::uint32_t here = db.recno();
  const bool at_end = db.eof();
  for (db.go_top(); !db.eof(); db.skip(1)) {
    UserRow r;
    r.recno = db.recno();
    const store::Person p = store::read_person(db);
    r.name = p.name;
    r.admin = USER_ADMN(p.admin);
    r.alta = USER_ALTA(p.alta);
    r.last_date = util::date_to_text(p.last_date, env.st.date_format);
    r.last_time = util::TWELVE(p.last_time, env.st.settings.MSYSTTIME);
    r.total = total_text(p.sign_ons);
    rows.push_back(std::move(r));
  }
  if (at_end)
    db.go_bottom(), db.skip(1);
  else
    db.go_to(here);
  return rows;
}

bool UserAdmin::allowed() {
  if (env_.st.user.MUSERADMN) return true;
  boxes_.stop(kNoRights);
  return false;
}

std::uint32_t UserAdmin::current() const { return env_.db.eof() ? 0 : env_.db.recno(); }

void UserAdmin::select(std::uint32_t recno) {
  if (recno != 0) env_.db.go_to(recno);
}

Status UserAdmin::ADMN_USER() {
  if (!allowed()) return make_error(ErrorCode::Denied, kNoRights);
  store::Session& db = env_.db;
  const Status opened = store::open_people(env_);
  store::tell_repairs(env_.st, boxes_);
  if (!opened) {
    // Without the list nothing can be done: the person is told why.
    boxes_.stop(std::string(kUserAccess) + "\n\n" + opened.error().message);
    return opened;
  }
  if (db.lastrec() == 0) {
    (void)db.append_blank();  // the list's first row; without it the list is empty
    db.unlock();
  }
  db.go_top();
  ports_.user_list(*this);
  db.close_all();
  env_.pump.process_pending_events();
  return {};
}

Status UserAdmin::write_failed(const Status& s) {
  boxes_.stop(write_failure_text(s.error()));
  return s;
}

Status UserAdmin::USER_EDIT(bool add) {
  if (!allowed()) return make_error(ErrorCode::Denied, kNoRights);
  store::Session& db = env_.db;
  ProgramState& st = env_.st;
  UserValues v;
  if (add) {
    v = {std::string(kNameWidth, ' '), std::string(20, ' '), st.settings.MSYSTADMN, st.settings.MSYSTALTA};
  } else {
    if (db.eof()) return {};
    const store::Person p = store::read_person(db);
    v = {p.name, p.code, p.admin, p.alta};
  }
  const std::uint32_t editing = db.recno();
  Status result;
  // A duplicate name brings the dialog back with what was typed.
  for (bool again = true; again;) {
    again = false;
    const std::optional<UserValues> got = ports_.user_edit(v, add);
    // Control characters are cleaned out of the name and the code (a name of
    // nothing else is a blank name).
    const std::string name = got ? store::person_key(got->name) : std::string();
    if (!got || util::trim(name).empty()) break;
    result = {};
    const std::string code = util::upper(util::trim(util::clean_text(got->code)));
    if (add) {
      Status failure;
      switch (add_person(env_, {name, code, got->admin, got->alta}, st.settings.MSYSTBUFF, &failure)) {
        case AddResult::Added:
          store::LOGACTY(env_, "Added User " + name);
          break;
        case AddResult::Exists:
          boxes_.stop("Duplicate Entry!");
          result = make_error(ErrorCode::Invalid, "Duplicate Entry!");
          v = *got;
          again = true;
          break;
        case AddResult::Locked:
          store::LOGERRS(env_, kUserAccess);
          result = make_error(ErrorCode::Locked, kUserAccess);
          break;
        case AddResult::Failed:
          store::LOGERRS(env_, kUserAccess);
          result = write_failed(failure);
          break;
      }
    } else {
      db.go_to(editing);
      // A person deleted by another workstation while the dialog was open is
      // not brought back as a nameless freed record holding a name.
      const bool locked = store::REC_LOCK(env_);
      if (locked && db.is_deleted()) {
        db.unlock();
        store::LOGERRS(env_, kUserAccess);
        result = make_error(ErrorCode::NotFound, kUserAccess);
      } else if (locked) {
        // Read under the lock and written whole: the rest of the record
        // stays as another workstation may just have written it.
        store::Person p = store::read_person(db);
        p.name = name;
        p.code = code;
        p.admin = got->admin;
        p.alta = got->alta;
        Status s = store::write_person(db, p);
        if (s) s = st.settings.MSYSTBUFF ? db.commit() : db.flush();
        db.unlock();
        if (s) {
          store::LOGACTY(env_, "Edited User " + name);
        } else {
          store::LOGERRS(env_, kUserAccess);
          result = write_failed(s);
        }
      } else {
        store::LOGERRS(env_, kUserAccess);
        result = make_error(ErrorCode::Locked, kUserAccess);
      }
    }
  }
  env_.pump.process_pending_events();
  return result;
}

Status UserAdmin::USER_DELE() {
  if (!allowed()) return make_error(ErrorCode::Denied, kNoRights);
  store::Session& db = env_.db;
  if (db.eof()) return {};
  const std::string name = store::read_name(db);
  Status result = make_error(ErrorCode::Cancelled, "not deleted");
  const std::string ask = "Delete user " + util::trim(name) + "?";
  // Deleting oneself is asked with a warning that says so.
  const bool self = util::same_name(name, env_.st.user.MUSERNAME);
  if (self ? boxes_.warn_yes_no(ask + "\n\n" + util::trim(name) +
                                    " is the person signed on at this workstation: the entry leaves the board "
                                    "at once, and this session's display settings are not kept.",
                                "Confirm")
           : boxes_.yes_no(ask, "Confirm")) {
    const std::uint32_t rec = db.recno();
    db.skip(1);
    const std::uint32_t next = db.eof() ? 0 : db.recno();
    db.go_to(rec);
    if (store::REC_LOCK(env_)) {
      const std::string stored = store::read_name(db);
      Status s = store::free_person_record(db);
      if (s) s = env_.st.settings.MSYSTBUFF ? db.commit() : db.flush();
      db.unlock();
      if (next)
        db.go_to(next);
      else
        db.go_top();
      if (s) {
        store::LOGACTY(env_, "Deleted User " + stored);
        result = {};
      } else {
        store::LOGERRS(env_, kUserAccess);
        result = write_failed(s);
      }
    } else {
      store::LOGERRS(env_, kUserAccess);
      result = make_error(ErrorCode::Locked, kUserAccess);
    }
  }
  env_.pump.process_pending_events();
  return result;
}

void UserAdmin::USER_PRIN() {
  if (!allowed()) return;
  ports_.print_users();
  env_.pump.process_pending_events();
}

void UserAdmin::USER_HELP() { ports_.help("User Log"); }

Status caller_may_administer(Env& env, const std::string& caller) {
  // Read from the table itself: a damaged or emptied index never opens the
  // board to anyone.
  auto found = store::look_up_person(env, store::person_key(caller));
  if (!found) return found.error();
  if (!found->anyone || (found->found && found->admin)) return {};
  return make_error(ErrorCode::Denied, util::trim(caller) + " has no administrator rights on this board");
}

}  // namespace tavlex::admin
