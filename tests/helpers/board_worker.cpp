// Plays one workstation against a data directory, for the multi-process tests.
//
//   board_worker DATADIR churn NAME ITERATIONS SEED
//     checks people in and out at random (through the name order), writing
//     both logs, as a busy workstation would.
//   board_worker DATADIR hold-record NAME SECONDS
//     locks NAME's record and holds it.
//   board_worker DATADIR hold-open FILE shared|exclusive SECONDS
//     keeps a table open.
//   board_worker DATADIR walk COUNT
//     COUNT times walks both orders of USER.DB with go_top/skip and with
//     go_bottom/skip(-1); every walk must show every person of the first
//     walk exactly once and end. Prints one line per walk that does not, then
//     "walks N", and exits 1 when there was one.
//   board_worker DATADIR read COUNT
//     the same with Session::read_order in place of the walks.
// Prints "ready" on standard output once it holds what it was asked to hold.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/env.h"
#include "store/logs.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/workstation.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"
#include "util/text.h"

using namespace tavlex;

namespace {

int usage() {
  std::fprintf(stderr, "usage: board_worker DATADIR churn|walk|hold-record|hold-open ...\n");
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
    if (env.st.settings.MSYSTBUFF) (void)env.db.commit();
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

// What a listing that showed `seen` lacks against `names` (empty when nothing).
std::string against(const std::multiset<std::string>& seen, const std::multiset<std::string>& names) {
  if (seen == names) return {};
  std::string what = std::to_string(seen.size()) + " rows;";
  for (const auto& n : names)
    if (seen.count(n) != 1) what += " " + util::rtrim(n) + " x" + std::to_string(seen.count(n));
  return what;
}

// One walk of the current order in direction `dir`; what is wrong with it
// against `names` (empty when nothing).
std::string check_walk(store::Session& db, int dir, const std::multiset<std::string>& names) {
  std::multiset<std::string> seen;
  const std::size_t bound = 2 * names.size() + 10;
  for (dir > 0 ? db.go_top() : db.go_bottom(); !db.eof() && !(dir < 0 && db.bof()); db.skip(dir)) {
    if (seen.size() > bound) return "no end after " + std::to_string(seen.size()) + " rows";
    seen.insert(db.get_c("USERNAME"));
  }
  return against(seen, names);
}

// The same for the whole order read at one moment (dir 0).
std::string check_read(store::Session& db, const std::multiset<std::string>& names) {
  store::Session::OrderRows rows;
  if (Status s = db.read_order(rows); !s) return s.error().message;
  std::multiset<std::string> seen;
  for (std::size_t i = 0; i < rows.size(); ++i) seen.insert(db.view(rows.record(i)).get_c("USERNAME"));
  return against(seen, names);
}

int walk(Env& env, int count, bool read) {
  if (!open_users(env)) return 1;
  store::Session& db = env.db;
  std::multiset<std::string> names;
  db.set_order(0);
  for (db.go_top(); !db.eof(); db.skip()) names.insert(db.get_c("USERNAME"));
  int bad = 0;
  for (int i = 0; i < count; ++i) {
    for (int order : {1, 2}) {
      for (int dir : read ? std::vector<int>{0} : std::vector<int>{+1, -1}) {
        db.set_order(order);
        const std::string fault = read ? check_read(db, names) : check_walk(db, dir, names);
        if (fault.empty()) continue;
        ++bad;
        std::printf("walk %d order %d %s: %s\n", i, order,
                    dir > 0   ? "forward"
                    : dir < 0 ? "backward"
                              : "read",
                    fault.c_str());
      }
    }
  }
  std::printf("walks %d\n", count * (read ? 2 : 4));
  db.close_all();
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) return usage();
  test::Workstation ws(argv[1]);
  ProgramState& st = ws.st;
  store::Session& db = ws.db;
  Env& env = ws.env;
  st.user.MUSERNAME = "WORKER " + std::to_string(getpid());
  const std::string verb = argv[2];
  if (verb == "churn" && argc == 6) return churn(env, std::atoi(argv[4]), static_cast<unsigned>(std::atoi(argv[5])));
  if ((verb == "walk" || verb == "read") && argc == 4) return walk(env, std::atoi(argv[3]), verb == "read");
  if (verb == "hold-record" && argc == 5) {
    if (!open_users(env) || !db.seek(argv[3]) || !db.rlock()) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(std::atoi(argv[4])));
    return 0;
  }
  if (verb == "hold-open" && argc == 6) {
    const std::string mode = argv[4];
    if (!db.use(st.data_file(argv[3]), "HELD",
                mode == "exclusive" ? store::OpenMode::Exclusive : store::OpenMode::Shared))
      return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(std::atoi(argv[5])));
    return 0;
  }
  return usage();
}
