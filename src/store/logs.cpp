#include "store/logs.h"

#include "store/records.h"
#include "store/repair.h"
#include "store/tables.h"

namespace tavlex::store {

namespace {

constexpr int kLogArea = 9;
constexpr int kRetries = 5;
constexpr int kRetryWaitMs = 1000;

// Waits about `ms`, letting pending events be processed meanwhile.
void wait_processing_events(Env& env, std::int64_t ms) {
  constexpr std::int64_t kStep = 100;
  for (std::int64_t waited = 0; waited < ms; waited += kStep) {
    env.pump.process_pending_events();
    env.clock.sleep_ms(kStep < ms - waited ? kStep : ms - waited);
  }
  env.pump.process_pending_events();
}

struct LogTable {
  const char* file;
  const char* alias;
  const char* index;
  LogKind kind;
};

// Appends one entry, with its index entry; the first failure is kept in
// st.log_failure. What an interrupted append or erasure left out of step is
// repaired first, silently; a log that cannot be put right gets no entry,
// which would only hide the fault from the next check.
void append_entry(Env& env, const LogTable& log, const std::string& text, const std::optional<std::string>& comment) {
  Session& db = env.db;
  db.select(kLogArea);
  Status s;
  if (!db.use(env.st.data_file(log.file), log.alias, OpenMode::Shared)) {
    s = db.last_error();
  } else {
    db.ord_list_clear();
    s = db.ord_list_add(env.st.data_file(log.index));
    std::vector<std::string> repaired;
    if (s) s = check_and_repair(db, CheckScope::Ends, repaired);
    if (s && !db.append_blank()) s = db.last_error();
    if (s && !REC_LOCK(env)) s = db.last_error();
    if (s) {
      const util::LocalTime now = env.clock.now();
      LogEntry e = new_log_entry(log.kind);
      e.user = env.st.user.MUSERNAME;
      e.date = now.date;
      e.time = util::format_hms(now.hour, now.minute, now.second);
      e.text = text;
      if (comment) e.comments = *comment;
      s = write_log_entry(db, log.kind, e);
      if (s) s = db.flush();
    }
  }
  if (db.used()) db.close();
  if (!s && env.st.log_failure.empty()) env.st.log_failure = s.error().message;
  // Logging runs with the person table current in work area 1; return there.
  db.select(1);
  env.pump.process_pending_events();
}

}  // namespace

bool REC_LOCK(Env& env) {
  if (env.db.rlock()) return true;
  if (env.db.read_only()) return false;  // no lock is ever given: nothing to wait for
  for (int i = 0; i < kRetries; ++i) {
    if (env.db.rlock()) return true;
    wait_processing_events(env, kRetryWaitMs);
  }
  return false;
}

std::string read_only_text(const std::string& file) {
  return file +
         " can only be read from this workstation (a read-only share, or no permission to write): "
         "changes cannot be made here.";
}

Status writable(const Session& db, const std::string& file) {
  if (!db.read_only()) return {};
  return make_error(ErrorCode::Denied, read_only_text(file));
}

void LOGACTY(Env& env, const std::string& event, const std::optional<std::string>& comment) {
  if (!env.st.settings.MSYSTACTY) return;
  static const LogTable kActy{kActyFile, kActyAlias, kActyNxFile, LogKind::Activity};
  append_entry(env, kActy, event, comment);
}

void LOGERRS(Env& env, const std::string& error) {
  if (!env.st.settings.MSYSTERRS) return;
  static const LogTable kErrs{kErrsFile, kErrsAlias, kErrsNxFile, LogKind::Error};
  append_entry(env, kErrs, error, std::nullopt);
}

}  // namespace tavlex::store
