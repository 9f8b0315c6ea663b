// Plays one workstation against a data directory, for the multi-process tests.
//
//   board_worker DATADIR churn NAME ITERATIONS SEED
//     checks people in and out at random (through the name order), writing
//     both logs, as a busy workstation would.
//   board_worker DATADIR hold-record NAME SECONDS
//     locks NAME's record and holds it.
//   board_worker DATADIR hold-open FILE shared|exclusive SECONDS
//     keeps a table open.
// Prints "ready" on standard output once it holds what it was asked to hold.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "store/env.h"
#include "store/logs.h"
#include "store/session.h"
#include "store/tables.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

using namespace tavlex;

namespace {

int usage() {
  std::fprintf(stderr, "usage: board_worker DATADIR churn|hold-record|hold-open ...\n");
  return 2;
}

bool open_users(Env& env) {
  env.db.select(1);
  if (!env.db.use(env.st.data_file(store::kUserFile), store::kUserAlias, store::OpenMode::Shared)) return false;
  env.db.ord_list_clear();
  return env.db.ord_list_add(env.st.data_file(store::kUserN1File)).ok() &&
         env.db.ord_list_add(env.st.data_file(store::kUserN2File)).ok();
}

int churn(Env& env, int iterations, unsigned seed) {
  if (!open_users(env)) return 1;
  std::mt19937 rng(seed);
  std::vector<std::string> names;
  env.db.set_order(1);
  for (env.db.go_top(); !env.db.eof(); env.db.skip()) names.push_back(env.db.get_c("USERNAME"));
  if (names.empty()) return 1;
  static const char* const kStatus[] = {"I", "O", "U"};
  for (int i = 0; i < iterations; ++i) {
    const std::string& name = names[rng() % names.size()];
    env.db.set_order(1);
    if (!env.db.seek(name)) {
      std::fprintf(stderr, "lost %s\n", name.c_str());
      return 1;
    }
    if (!store::REC_LOCK(env)) {
      store::LOGERRS(env, "Record Access Error: USER.DB");
      continue;
    }
    const std::string status = kStatus[rng() % 3];
    (void)env.db.put_c("USERSTAT", status);
    (void)env.db.put_c("COMMENTS", status == "I" ? "" : "Away " + std::to_string(i));
    if (env.st.MSYSTBUFF) (void)env.db.commit();
    env.db.unlock();
    store::LOGACTY(env, (status == "I" ? "Checked In " : "Checked Out ") + name);
    // Walk part of the status order, as a listing repaint would.
    env.db.set_order(2);
    env.db.go_top();
    for (int k = 0; k < 5 && !env.db.eof(); ++k) env.db.skip();
  }
  env.db.close_all();
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) return usage();
  ProgramState st;
  st.MDATAPATH = argv[1];
  st.MUSERNAME = "WORKER " + std::to_string(getpid());
  store::Session db;
  db.set_deleted(true);
  util::SystemClock clock;
  util::NullEventPump pump;
  Env env{st, db, clock, pump};
  const std::string verb = argv[2];
  if (verb == "churn" && argc == 6) return churn(env, std::atoi(argv[4]), static_cast<unsigned>(std::atoi(argv[5])));
  if (verb == "hold-record" && argc == 5) {
    if (!open_users(env) || !db.seek(argv[3]) || !db.rlock()) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(std::atoi(argv[4])));
    return 0;
  }
  if (verb == "hold-open" && argc == 6) {
    const std::string mode = argv[4];
    if (!db.use(st.data_file(argv[3]), "HELD", mode == "exclusive" ? store::OpenMode::Exclusive : store::OpenMode::Shared))
      return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(std::atoi(argv[5])));
    return 0;
  }
  return usage();
}
