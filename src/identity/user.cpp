#include "identity/user.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "identity/profile.h"
#include "netware/names.h"
#include "store/logs.h"
#include "store/people.h"
#include "store/records.h"
#include "store/repair.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::identity {

namespace {

using store::Session;

constexpr const char* kSection = kIniSection;
constexpr const char* kInvalidLogin = "Invalid login!";
constexpr const char* kUserAccess = "File Access Error: USER.DB";
constexpr const char* kClosed = "Tavlex is a closed system!";
constexpr const char* kDatabase = "Database Error!";
// How often making a new person is tried again after losing a race to
// another workstation before giving up.
constexpr int kMakeAttempts = 8;

// The access error of USER.DB, then what failed: the file and the cause, or
// the index that is damaged and what repairs it.
std::string user_access(const Status& failed) { return std::string(kUserAccess) + "\n\n" + failed.error().message; }

bool usable(const std::string& slot) { return !slot.empty() && slot.find("????") == std::string::npos; }

Error stop(util::MessageBoxes& boxes, ErrorCode code, const std::string& text, const std::string& title = "Stop!") {
  boxes.stop(text, title);
  return make_error(code, text);
}

// The record of a new person named `name`: the values every new person gets,
// the installation's rights for new people, a blank code and the moment of
// the sign-on.
store::Person new_person_record(const ProgramState& st, Env& env, const std::string& name) {
  store::Person p = store::new_person();
  p.name = util::upper(util::trim(name));
  p.admin = st.settings.MSYSTADMN;
  p.alta = st.settings.MSYSTALTA;
  p.code = std::string(20, ' ');
  const util::LocalTime now = env.clock.now();
  p.last_date = now.date;
  p.last_time = util::format_hms(now.hour, now.minute, now.second);
  return p;
}

// The signed-on person's variables from a new person's record; the default
// comment and contact are not among them (they come with the record read).
void set_new_person(ProgramState& st, const store::Person& p) {
  const std::string comment = st.user.MUSERCOMM, contact = st.user.MUSERCONT;
  store::load_user(p, st.user);
  st.user.MUSERCOMM = comment;
  st.user.MUSERCONT = contact;
}

enum class Made { Yes, Lost, Failed };

// Makes the record of a new person named `key` and leaves it current and
// locked. Two things can go wrong when other workstations sign on at the same
// moment, and both send the caller back to look for the person again:
//  - the freed record found has been taken by another workstation by the time
//    it is locked (it is read again once locked, and left alone);
//  - another workstation has made the same person meanwhile. The name is
//    written to disk before the check, so of two workstations racing at least
//    the later one sees the other's record, and it gives its own record up.
// The first person of a board gets administrator and alter rights; everyone
// else the installation's (MSYSTADMN, MSYSTALTA).
Made make_person(Env& env, const std::string& key) {
  Session& db = env.db;
  ProgramState& st = env.st;
  // The first person on a board with no person (no live record in the table
  // itself, whatever the indexes say) becomes its administrator, with the
  // right to change anyone's status. The lock is held until the record is on
  // disk, so that of two workstations signing on to a new board at once the
  // later one finds the first person.
  std::optional<store::FirstPersonLock> first_lock;
  bool first = false;
  if (auto before = store::look_up_in_table(db); before && !before->anyone) {
    first_lock.emplace(env);
    if (first_lock->held()) {
      auto now = store::look_up_in_table(db);
      first = now && !now->anyone;
    }
  }
  store::Person p = new_person_record(st, env, key);
  if (first) p.admin = p.alta = true;
  set_new_person(st, p);

  switch (store::take_freed_record(env)) {
    case store::Freed::Taken:
      break;
    case store::Freed::Lost:
      return Made::Lost;
    case store::Freed::Locked:
      return Made::Failed;
    case store::Freed::None:
      if (!db.append_blank() || !store::REC_LOCK(env)) return Made::Failed;
      break;
  }
  if (!store::write_person(db, p) || !db.commit()) return Made::Failed;

  const std::uint32_t mine = db.recno();
  if (store::name_held_elsewhere(db, key, mine)) return store::give_back_record(db, mine) ? Made::Lost : Made::Failed;
  db.go_to(mine);
  return Made::Yes;
}

}  // namespace

bool NWARE_USER(const ProgramState& st, netware::Shell& shell, std::string& slot) {
  slot = std::string(48, ' ');
  if (st.settings.MSYSTFULL) {
    slot = util::trim(util::upper(util::clean_text(netware::N_FULLNAME(shell))));
    if (!usable(slot)) slot = util::trim(util::upper(util::clean_text(netware::N_WHOAMI(shell))));
  } else {
    slot = util::trim(util::upper(util::clean_text(netware::N_WHOAMI(shell))));
  }
  return usable(slot);
}

bool VINES_USER(std::string& slot) {
  slot = std::string(kNameWidth, ' ');
  return false;
}

bool INIFI_USER(ProgramState& st, const std::string& ini_path, std::string& slot, bool write_back) {
  slot = std::string(kNameWidth, ' ');
  if (ini_path.empty()) return false;
  auto file = ProfileFile::load(ini_path);
  if (!file) return false;
  const std::string data_path = file->get(kSection, "DataPath");
  const std::string user_name = file->get(kSection, "UserName");
  if (write_back) {
    const bool a = file->set(kSection, "DataPath", data_path);
    const bool b = file->set(kSection, "UserName", user_name);
    if (a || b) (void)file->save();  // a file that cannot be written back is still read
  }
  if (!util::trim(data_path).empty()) st.MDATAPATH = util::trim(data_path);
  // The name as it is stored: without control characters.
  const std::string name = util::trim(util::clean_text(user_name));
  if (name.empty()) return false;
  slot = name;
  return true;
}

bool LOGON_USER(LogonPort& logon, std::string& slot) {
  slot = std::string(kNameWidth, ' ');
  auto typed = logon.ask_user_name(slot);
  if (!typed) return false;
  slot = util::padr(util::upper(util::clean_text(*typed)), kNameWidth);
  return !util::trim(slot).empty();
}

void load_person(Env& env) { store::load_user(store::read_person(env.db), env.st.user); }

Result<std::string> GET_USER(Env& env, Sources& sources, util::MessageBoxes& boxes) {
  ProgramState& st = env.st;
  Session& db = env.db;

  // Who is it?
  st.user.MUSERNAME.clear();
  std::string slot;
  bool typed = false;
  if (NWARE_USER(st, sources.shell, slot) || VINES_USER(slot) || INIFI_USER(st, sources.ini_path, slot) ||
      (sources.logon && (typed = LOGON_USER(*sources.logon, slot))))
    st.user.MUSERNAME = slot;
  if (util::trim(st.user.MUSERNAME).empty()) {
    // Cancelling the log-on dialog is the person's choice, not a failure.
    if (sources.logon && sources.logon->cancelled()) return make_error(ErrorCode::Cancelled, "log-on cancelled");
    return stop(boxes, ErrorCode::Invalid, kInvalidLogin, "Error");
  }

  // Find the record, or make it.
  const Status opened = store::open_people(env);
  store::tell_repairs(st, boxes);
  if (!opened) return stop(boxes, opened.error().code, user_access(opened));
  st.read_only = db.read_only();
  db.go_top();
  const std::string key = store::person_key(st.user.MUSERNAME);
  st.user.MUSERNAME = key;
  for (int attempt = 1;; ++attempt) {
    if (db.seek(key)) break;
    if (!st.settings.MSYSTOPEN) {
      db.close_all();
      return stop(boxes, ErrorCode::Denied, kClosed);
    }
    if (st.read_only) {
      // No record can be made here: the person looks on with a new person's
      // values and no rights.
      store::Person p = new_person_record(st, env, key);
      p.admin = p.alta = false;
      set_new_person(st, p);
      db.close_all();
      return std::string("OK");
    }
    const Made made = make_person(env, key);
    if (made == Made::Yes) break;
    if (made == Made::Failed || attempt == kMakeAttempts) {
      db.close_all();
      return stop(boxes, ErrorCode::Locked, kDatabase);
    }
    store::back_off(env, 20, 200);
  }

  load_person(env);

  // Record the sign-on; without the lock it goes unrecorded, and a write
  // that fails goes to the error log (the sign-on stands).
  if (store::REC_LOCK(env)) {
    Status recorded = store::write_sign_on(db, env.clock.today(), env.clock.time_text());
    if (recorded) recorded = db.flush();
    if (!recorded) store::LOGERRS(env, kUserAccess);
  }
  db.close_all();
  // Only a name that signed on is kept: a refused one would come back at
  // every start without the dialog.
  // A name that cannot be kept is asked for again at the next start.
  if (typed && sources.logon->remember()) (void)remember_user_name(sources.ini_path, util::trim(st.user.MUSERNAME));
  return std::string("OK");
}

Status remember_user_name(const std::string& ini_path, const std::string& name) {
  if (ini_path.empty()) return make_error(ErrorCode::NotFound, "this workstation has no initialisation file");
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(ini_path, ec)) {
    fs::create_directories(fs::path(ini_path).parent_path(), ec);
    std::ofstream made(ini_path, std::ios::binary);
    if (!made) return make_error(ErrorCode::Io, "cannot create " + ini_path);
  }
  auto file = ProfileFile::load(ini_path);
  if (!file) return file.error();
  if (file->set(kSection, "UserName", name)) return file->save();
  return {};
}

Status BYE_USER(Env& env, util::MessageBoxes& boxes) {
  ProgramState& st = env.st;
  Session& db = env.db;
  const Status opened = store::open_people(env);
  store::tell_repairs(st, boxes);
  if (!opened) return stop(boxes, opened.error().code, user_access(opened));
  st.user.MUSERNAME = store::person_key(st.user.MUSERNAME);
  Status wrote;
  if (db.seek(st.user.MUSERNAME) && store::REC_LOCK(env)) {
    wrote = store::write_display(db, store::display_settings(st.user));
    if (wrote) wrote = db.flush();
  }
  db.close_all();
  if (!wrote) store::LOGERRS(env, kUserAccess);
  return wrote;
}

Result<std::string> identify_caller(const ProgramState& st, netware::Shell& shell, const std::string& ini_path) {
  ProgramState scratch = st;  // the initialisation file's data path is not followed here
  std::string slot;
  if (NWARE_USER(scratch, shell, slot) || VINES_USER(slot) || INIFI_USER(scratch, ini_path, slot, false)) {
    const std::string name = util::rtrim(store::person_key(slot));
    if (!name.empty()) return name;
  }
  return make_error(ErrorCode::Invalid, kInvalidLogin);
}

}  // namespace tavlex::identity
