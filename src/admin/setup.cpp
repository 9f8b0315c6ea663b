#include "admin/setup.h"

#include <cmath>
#include <cstdlib>

#include "admin/rights.h"
#include "store/logs.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::admin {

namespace {

struct DateFormatName {
  const char* name;
  const char* code;
};
constexpr DateFormatName kDates[] = {{"American", "US"}, {"ANSI", "AN"},   {"British", "BR"},
                                     {"French", "FR"},   {"German", "GE"}, {"Italian", "IT"}};

bool same(double a, double b) { return std::fabs(a - b) < 0.005; }

// Str(n, 2): right-aligned in two characters, asterisks when it does not fit.
std::string str2(long n) {
  std::string s = std::to_string(n);
  if (s.size() > 2) return "**";
  return std::string(2 - s.size(), ' ') + s;
}

// Val() of the first two characters: leading blanks skipped, the digits that
// follow, 0 when there are none.
double val2(const std::string& name) {
  const std::string head = util::trim(name.substr(0, 2));
  return std::atof(head.c_str());
}

const char* const kSystFileError = "File Access Error: SYST.DB";

// Opens SYST.DB shared in the current work area and locks its first record
// (appended when the table is empty). False with every table closed and the
// reason in `why`: InUse when the open failed, Denied when SYST.DB can only be
// read here, Locked when the lock was not obtained.
bool lock_system_record(Env& env, Status& why) {
  store::Session& db = env.db;
  if (!db.use(env.st.data_file(store::kSystFile), store::kSystAlias, store::OpenMode::Shared)) {
    db.close_all();
    why = make_error(ErrorCode::InUse, kSystFileError);
    return false;
  }
  if (Status w = store::writable(db, store::kSystFile); !w) {
    db.close_all();
    why = w;
    return false;
  }
  if (db.lastrec() == 0 && !db.append_blank()) {
    db.close_all();
    why = make_error(ErrorCode::Locked, kSystFileError);
    return false;
  }
  db.go_top();
  if (db.eof() || !store::REC_LOCK(env)) {
    db.close_all();
    why = make_error(ErrorCode::Locked, kSystFileError);
    return false;
  }
  return true;
}

// Writes the locked system record (flushed to disk: every workstation reads
// its settings from it) and releases it.
Status save_system_record(Env& env) {
  Status s = env.db.commit();
  env.db.unlock();
  return s;
}

// A setup whose record could not be written: the settings stay as they were,
// the failure goes to the error log, nothing claims the change.
Status failed(Env& env, const Status& s) {
  env.db.unlock();
  env.db.close_all();
  store::LOGERRS(env, kSystFileError);
  env.pump.process_pending_events();
  return s;
}

}  // namespace

const std::vector<std::string>& date_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& d : kDates) v.emplace_back(d.name);
    return v;
  }();
  return names;
}

std::string date_name(const std::string& code) {
  for (const auto& d : kDates)
    if (code == d.code) return d.name;
  return {};
}

std::string date_code(const std::string& name) {
  for (const auto& d : kDates)
    if (name == d.name) return d.code;
  return {};
}

const std::vector<std::string>& clock_names() {
  static const std::vector<std::string> names = {"12 Hour", "24 Hour"};
  return names;
}

std::string clock_name(const std::string& MSYSTTIME) { return MSYSTTIME + " Hour"; }
std::string clock_code(const std::string& name) { return name == "12 Hour" ? "12" : "24"; }

const std::vector<std::string>& absence_names() {
  static const std::vector<std::string> names = {
      "None",    "15 Minutes", "30 Minutes", "45 Minutes", "1 Hour",   "2 Hours",  "3 Hours",  "4 Hours",
      "5 Hours", "6 Hours",    "7 Hours",    "8 Hours",    "10 Hours", "12 Hours", "18 Hours", "24 Hours"};
  return names;
}

std::string absence_name(double h) {
  if (same(h, 0)) return "None";
  if (same(h, 0.25)) return "15 Minutes";
  if (same(h, 0.5)) return "30 Minutes";
  if (same(h, 0.75)) return "45 Minutes";
  if (same(h, 1)) return "1 Hour";
  if (h >= 2 && h <= 9) return std::to_string(std::lround(h)) + " Hours";
  return str2(std::lround(h)) + " Hours";
}

double absence_hours(const std::string& name) {
  if (name == "None") return 0;
  if (name == "15 Minutes") return 0.25;
  if (name == "30 Minutes") return 0.5;
  if (name == "45 Minutes") return 0.75;
  return val2(name);
}

const std::vector<std::string>& interval_names() {
  static const std::vector<std::string> names = {"None",       "1 Minute",   "2 Minutes",  "3 Minutes",  "4 Minutes",
                                                 "5 Minutes",  "10 Minutes", "15 Minutes", "20 Minutes", "30 Minutes",
                                                 "45 Minutes", "60 Minutes", "90 Minutes"};
  return names;
}

std::string interval_name(int m) {
  if (m == 0) return "None";
  if (m == 1) return "1 Minute";
  if (m >= 2 && m <= 9) return std::to_string(m) + " Minutes";
  return str2(m) + " Minutes";
}

int interval_minutes(const std::string& name) {
  if (name == "None") return 0;
  return static_cast<int>(val2(name));
}

// --- the system setup -------------------------------------------------------------

SystSetup syst_setup_values(const ProgramState& st) {
  SystSetup v;
  v.name = st.settings.MSYSTNAME;
  v.acty = st.settings.MSYSTACTY;
  v.errs = st.settings.MSYSTERRS;
  v.open = st.settings.MSYSTOPEN;
  v.buff = st.settings.MSYSTBUFF;
  v.umtr = st.settings.MSYSTUMTR;
  v.date = date_name(st.settings.MSYSTDATE);
  v.clock = clock_name(st.settings.MSYSTTIME);
  v.admn = st.settings.MSYSTADMN;
  v.alta = st.settings.MSYSTALTA;
  return v;
}

Status ADMN_SYST(Env& env, SystSetupDialog& dialog) {
  if (Status s = require_admin(env.st); !s) return s;
  SystSetup v = syst_setup_values(env.st);
  Status result;
  if (dialog.run(v)) {
    store::Session& db = env.db;
    Status why;
    if (!lock_system_record(env, why)) {
      // Nothing to log where nothing can be written.
      if (why.error().code != ErrorCode::Denied) store::LOGERRS(env, kSystFileError);
      result = why;
    } else {
      // Read under the lock: the settings this dialog does not change stay as
      // another workstation may just have written them.
      store::SystemRecord r = store::read_system(db);
      // The installation's name as typed, without control characters.
      r.name = util::clean_text(v.name);
      r.acty = v.acty;
      r.errs = v.errs;
      r.open = v.open;
      r.buffered = v.buff;
      r.meter = v.umtr;
      r.admin = v.admn;
      r.alta = v.alta;
      r.clock = clock_code(v.clock);
      if (const std::string code = date_code(v.date); !code.empty()) r.date_code = code;
      Status s = store::write_system(db, r);
      if (s) s = save_system_record(env);
      if (!s) return failed(env, s);
      store::load_system_setup(store::read_system(db), env.st.settings);
      db.close_all();
      store::LOGACTY(env, "Changed System Setup");
    }
  }
  store::SYS_INIT(env.st);
  env.pump.process_pending_events();
  return result;
}

// --- the in-out setup ---------------------------------------------------------------

TvlxSetup tvlx_setup_values(const ProgramState& st) {
  return {st.settings.MSYSTAUTO, st.settings.MSYSTHOME, st.settings.MSYSTFULL, absence_name(st.settings.MSYSTINCR),
          interval_name(st.settings.MSYSTDATA)};
}

Status ADMN_TVLX(Env& env, TvlxSetupDialog& dialog) {
  if (Status s = require_admin(env.st); !s) return s;
  TvlxSetup v = tvlx_setup_values(env.st);
  Status result;
  if (dialog.run(v)) {
    store::Session& db = env.db;
    Status why;
    if (!lock_system_record(env, why)) {
      // A record that cannot be locked is not logged here, unlike the system setup.
      if (why.error().code == ErrorCode::InUse) store::LOGERRS(env, kSystFileError);
      result = why;
    } else {
      store::SystemRecord r = store::read_system(db);  // read under the lock, as above
      r.auto_in = v.autoin;
      r.home = v.home;
      r.full_names = v.full;
      r.absence = absence_hours(v.absence);
      r.interval = interval_minutes(v.interval);
      Status s = store::write_system(db, r);
      if (s) s = save_system_record(env);
      if (!s) return failed(env, s);
      store::load_inout_setup(store::read_system(db), env.st.settings);
      db.close_all();
      store::LOGACTY(env, "Changed In-Out Setup");
    }
  }
  env.pump.process_pending_events();
  return result;
}

}  // namespace tavlex::admin
