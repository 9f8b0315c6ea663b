#include "admin/rebuild.h"

#include "admin/rights.h"
#include "store/logs.h"
#include "store/tables.h"

namespace tavlex::admin {

namespace {

struct Step {
  const char* table;
  const char* alias;
  bool pack;
  const char* index;
  const char* key;
};

constexpr Step kSteps[] = {
    {store::kUserFile, store::kUserAlias, true, store::kUserN1File, store::kUserN1Key},
    {store::kUserFile, store::kUserAlias, false, store::kUserN2File, "Str(At(USERSTAT,'OUI'),1)+upper(USERNAME)"},
    {store::kActyFile, store::kActyAlias, false, store::kActyNxFile, store::kLogKey},
    {store::kErrsFile, store::kErrsAlias, false, store::kErrsNxFile, store::kLogKey},
};

Status run_step(Env& env, RebuildScreen& screen, const Step& step, int meter) {
  store::Session& db = env.db;
  const std::string table = env.st.data_file(step.table);
  auto per_record = [&env, &screen, meter](std::uint32_t recno) {
    screen.set_value(meter, recno);
    env.pump.process_pending_events();
  };
  Status s;
  if (!db.use(table, step.alias, store::OpenMode::Exclusive)) {
    // Held by another workstation, or not to be opened at all (the message
    // names the file and the cause: a full disk is never taken for a table in use).
    s = db.neterr() ? make_error(ErrorCode::InUse, std::string(step.table) + " is in use by another workstation")
                    : Status(db.last_error());
  } else {
    if (step.pack) {
      // The pack renumbers the records. USER.N2 is kept in step with them
      // while the table is still held, so that it never points at the wrong
      // persons should the next step find the table taken by a workstation
      // that starts in between. A damaged USER.N2 is left to that step. A pack
      // stopped after the packed table took the old one's place leaves both
      // index files behind the records: the next opener's check rebuilds them.
      // What a pack or a build killed part-way left beside the files (copies
      // "USER.DB.pack.XXXXXX", "USER.N1.build.XXXXXX") goes with this run.
      db.ord_list_clear();
      if (!db.ord_list_add(env.st.data_file(store::kUserN2File))) db.ord_list_clear();
      s = db.pack([&env](std::uint32_t) { env.pump.process_pending_events(); });
      db.ord_list_clear();
    }
    if (s) {
      screen.set_total(meter, db.lastrec());
      s = db.index_on(step.key, env.st.data_file(step.index), per_record);
    }
  }
  db.close_all();
  env.pump.process_pending_events();
  return s;
}

}  // namespace

std::string skipped_entry(const std::vector<std::string>& skipped) {
  std::string entry = "Reindex Skipped:";
  for (const std::string& index : skipped) entry += " " + index;
  return entry;
}

bool BLD_INDEX1(Env& env, RebuildScreen& screen, int meter) { return run_step(env, screen, kSteps[0], meter).ok(); }
bool BLD_INDEX2(Env& env, RebuildScreen& screen, int meter) { return run_step(env, screen, kSteps[1], meter).ok(); }
bool BLD_INDEX3(Env& env, RebuildScreen& screen, int meter) { return run_step(env, screen, kSteps[2], meter).ok(); }
bool BLD_INDEX4(Env& env, RebuildScreen& screen, int meter) { return run_step(env, screen, kSteps[3], meter).ok(); }

RebuildResult ADMN_INDX2(Env& env, RebuildScreen& screen) {
  screen.open_progress();
  RebuildResult r;
  bool* done[] = {&r.user_n1, &r.user_n2, &r.acty_nx, &r.errs_nx};
  bool failed = false;
  for (int i = 0; i < 4; ++i) {
    r.why[i] = run_step(env, screen, kSteps[i], 101 + i);
    *done[i] = r.why[i].ok();
    failed = failed || (!r.why[i] && r.why[i].error().code != ErrorCode::InUse);
  }
  env.pump.process_pending_events();
  env.clock.sleep_ms(screen.meter_pause_ms());
  screen.close_progress();
  // A rebuild that failed to write (as against one that found a table in use)
  // is not recorded as done. What a table in use kept from being rebuilt is
  // named in a second entry, in the error log.
  for (int i = 0; i < 4; ++i)
    if (!r.why[i] && r.why[i].error().code == ErrorCode::InUse) r.skipped.push_back(kSteps[i].index);
  if (!failed) store::LOGACTY(env, "Reindexed Databases");
  if (!r.skipped.empty()) store::LOGERRS(env, skipped_entry(r.skipped));
  return r;
}

Status ADMN_INDX(Env& env, RebuildScreen& screen) {
  if (Status s = require_admin(env.st); !s) return s;
  Status result;
  if (screen.confirm()) {
    const RebuildResult r = ADMN_INDX2(env, screen);
    for (const Status& s : r.why)
      if (!s && s.error().code != ErrorCode::InUse && result) result = s;
    screen.show_result(r);
  }
  env.pump.process_pending_events();
  return result;
}

}  // namespace tavlex::admin
