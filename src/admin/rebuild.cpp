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

bool run_step(Env& env, RebuildScreen& screen, const Step& step, int meter) {
  store::Session& db = env.db;
  const std::string table = env.st.data_file(step.table);
  auto per_record = [&env, &screen, meter](std::uint32_t recno) {
    screen.set_value(meter, recno);
    env.pump.process_pending_events();
  };
  bool done = false;
  if (db.use(table, step.alias, store::OpenMode::Exclusive)) {
    Status s;
    if (step.pack) {
      // The pack renumbers the records. USER.N2 is kept in step with them
      // while the table is still held, so that it never points at the wrong
      // persons should the next step find the table taken by a workstation
      // that starts in between. A damaged USER.N2 is left to that step. What
      // a pack or a build killed part-way left beside the files (copies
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
    done = s.ok();
  }
  db.close_all();
  env.pump.process_pending_events();
  return done;
}

}  // namespace

bool BLD_INDEX1(Env& env, RebuildScreen& screen, int meter) { return run_step(env, screen, kSteps[0], meter); }
bool BLD_INDEX2(Env& env, RebuildScreen& screen, int meter) { return run_step(env, screen, kSteps[1], meter); }
bool BLD_INDEX3(Env& env, RebuildScreen& screen, int meter) { return run_step(env, screen, kSteps[2], meter); }
bool BLD_INDEX4(Env& env, RebuildScreen& screen, int meter) { return run_step(env, screen, kSteps[3], meter); }

RebuildResult ADMN_INDX2(Env& env, RebuildScreen& screen) {
  screen.open_progress();
  RebuildResult r;
  r.user_n1 = BLD_INDEX1(env, screen, 101);
  r.user_n2 = BLD_INDEX2(env, screen, 102);
  r.acty_nx = BLD_INDEX3(env, screen, 103);
  r.errs_nx = BLD_INDEX4(env, screen, 104);
  env.pump.process_pending_events();
  env.clock.sleep_ms(kMeterPauseMs);
  screen.close_progress();
  store::LOGACTY(env, "Reindexed Databases");
  return r;
}

Status ADMN_INDX(Env& env, RebuildScreen& screen) {
  if (Status s = require_admin(env.st); !s) return s;
  if (screen.confirm()) screen.show_result(ADMN_INDX2(env, screen));
  env.pump.process_pending_events();
  return {};
}

}  // namespace tavlex::admin
