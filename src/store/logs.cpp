#include "store/logs.h"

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
  const char* date_field;
  const char* time_field;
  const char* text_field;
};

void append_entry(Env& env, const LogTable& log, const std::string& text, const std::optional<std::string>& comment) {
  env.db.select(kLogArea);
  if (env.db.use(env.st.data_file(log.file), log.alias, OpenMode::Shared)) {
    env.db.ord_list_clear();
    if (env.db.ord_list_add(env.st.data_file(log.index)) && env.db.append_blank() && REC_LOCK(env)) {
      const util::LocalTime now = env.clock.now();
      (void)env.db.put_c("USERNAME", env.st.MUSERNAME);
      (void)env.db.put_c("SYSTTYPE", "WIN");
      (void)env.db.put_d(log.date_field, now.date);
      (void)env.db.put_c(log.time_field, util::format_hms(now.hour, now.minute, now.second));
      (void)env.db.put_c(log.text_field, text);
      if (comment) (void)env.db.put_c("COMMENTS", *comment);
    }
  }
  if (env.db.used()) env.db.close();
  // Logging runs with the person table current in work area 1; return there.
  env.db.select(1);
  env.pump.process_pending_events();
}

}  // namespace

bool REC_LOCK(Env& env) {
  if (env.db.rlock()) return true;
  for (int i = 0; i < kRetries; ++i) {
    if (env.db.rlock()) return true;
    wait_processing_events(env, kRetryWaitMs);
  }
  return false;
}

void LOGACTY(Env& env, const std::string& event, const std::optional<std::string>& comment) {
  if (!env.st.MSYSTACTY) return;
  static const LogTable kActy{kActyFile, kActyAlias, kActyNxFile, "ACTYDATE", "ACTYTIME", "ACTYNAME"};
  append_entry(env, kActy, event, comment);
}

void LOGERRS(Env& env, const std::string& error) {
  if (!env.st.MSYSTERRS) return;
  static const LogTable kErrs{kErrsFile, kErrsAlias, kErrsNxFile, "ERRSDATE", "ERRSTIME", "ERRSNAME"};
  append_entry(env, kErrs, error, std::nullopt);
}

}  // namespace tavlex::store
