// Whole-process time of listing an office of 10,000 persons in status order:
// `tavlexctl DATADIR list --by-status` against the sqlite3 command reading the
// same rows from an indexed table, each run as a child process writing to
// /dev/null. Also prints the file-system calls of one listing (from an
// in-process run of the same steps) per listed row.
//
// Needs the sqlite3 command (Debian package sqlite3); without it only our side runs.
// TAVLEX_BENCH_PERSONS sets the office's size (default 10000); with
// TAVLEX_BENCH_KEEP set the office stays for a look afterwards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "people_fill.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/people.h"
#include "store/session.h"
#include "store/settings.h"
#include "store/tables.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"
#include "util/text.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace tavlex;

namespace {

int persons() {
  const char* s = std::getenv("TAVLEX_BENCH_PERSONS");
  const int v = s ? std::atoi(s) : 10000;
  return v > 0 ? v : 10000;
}

fs::path work_dir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tavlex-list-bench-" + std::to_string(getpid()));
    fs::create_directories(d / "data");
    return d;
  }();
  return dir;
}

std::string self_dir() { return fs::canonical("/proc/self/exe").parent_path().string(); }

using bench::check;

struct NoEvents final : util::EventPump {
  void process_pending_events() override {}
};

std::string person_name(int i) {
  static const char* const first[] = {"ANNA", "BRUNO", "CLAIRE", "DAVID", "EMMA", "FELIX", "GRACE", "HENRIK"};
  return std::string(first[i % 8]) + " PERSON " + std::to_string(100000 + i);
}

// The board's four tables with `n` persons, a third of them out, in a random
// order of records; and the same rows in an SQLite table with an index on the
// status-order key.
void make_office(int n) {
  ProgramState st;
  st.MDATAPATH = (work_dir() / "data").string();
  store::SYS_INIT(st);
  store::Session db;
  util::SystemClock clock;
  NoEvents pump;
  Env env{st, db, clock, pump};
  db.set_deleted(true);
  check(store::create_missing_tables(env).ok(), "tables");
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  db.close_all();
  const util::Date today = clock.today();
  bench::fill_people(st, today, order, person_name);

  sqlite3* sq = nullptr;
  check(sqlite3_open((work_dir() / "office.sqlite").c_str(), &sq) == SQLITE_OK, "sqlite");
  auto exec = [&](const char* sql) { check(sqlite3_exec(sq, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); };
  exec(
      "CREATE TABLE user(userstat TEXT, username TEXT, dateleft TEXT, timeleft INT, dateback TEXT, timeback INT, "
      "comments TEXT, contacts TEXT, statkey TEXT)");
  exec("BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(sq, "INSERT INTO user VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  for (int i : order) {
    const bool out = i % 3 == 0;
    const std::string name = person_name(i), key = store::user_status_key(out ? "O" : "I", name);
    sqlite3_bind_text(ins, 1, out ? "O" : "I", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, out ? today.dtos().c_str() : "", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 4, out ? 100 : 0);
    sqlite3_bind_text(ins, 5, out ? today.add_days(1).dtos().c_str() : "", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(ins, 6, out ? 200 : 0);
    sqlite3_bind_text(ins, 7, out ? "Visiting a customer" : "", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 8, out ? "Mobile 555 0100" : "", -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 9, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec("COMMIT");
  exec("CREATE INDEX user_n2 ON user(statkey)");
  sqlite3_close(sq);
}

void setup() {
  static bool done = [] {
    make_office(persons());
    return true;
  }();
  (void)done;
}

// Runs a program to its end with standard output to /dev/null.
void run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  check(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0, "spawn");
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  check(WIFEXITED(status) && WEXITSTATUS(status) == 0, args[0].c_str());
}

void BM_TavlexctlListByStatus(benchmark::State& state) {
  setup();
  const std::string ctl = self_dir() + "/tavlexctl";
  const std::string data = (work_dir() / "data").string();
  for (auto _ : state) run({ctl, data, "list", "--by-status"});
}
BENCHMARK(BM_TavlexctlListByStatus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sqlite3CommandByStatus(benchmark::State& state) {
  setup();
  if (access("/usr/bin/sqlite3", X_OK) != 0) {
    state.SkipWithError("the sqlite3 command is not installed");
    return;
  }
  const std::string db = (work_dir() / "office.sqlite").string();
  for (auto _ : state)
    run({"/usr/bin/sqlite3", db,
         "SELECT userstat, username, dateleft, timeleft, dateback, timeback, comments, contacts FROM user "
         "ORDER BY statkey"});
}
BENCHMARK(BM_Sqlite3CommandByStatus)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file-system calls of the listing's reads, in process, from a cold open:
// the table and its orders opened, the order read at one moment with its
// records, as `list` does it.
void BM_CallsPerListedRow(benchmark::State& state) {
  setup();
  const std::string data = (work_dir() / "data").string();
  double calls = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    store::Session db;
    const store::IoStats before = store::io_stats();
    check(db.use(data + "/" + store::kUserFile, store::kUserAlias), "open");
    check(
        db.ord_list_add(data + "/" + store::kUserN1File).ok() && db.ord_list_add(data + "/" + store::kUserN2File).ok(),
        "orders");
    db.set_order(2);
    store::Session::OrderRows out;
    check(db.read_order(out).ok(), "read");
    calls = static_cast<double>((store::io_stats() - before).total());
    rows = out.size();
  }
  state.counters["calls/row"] = rows ? calls / static_cast<double>(rows) : 0;
  state.counters["calls"] = calls;
}
BENCHMARK(BM_CallsPerListedRow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (std::getenv("TAVLEX_BENCH_KEEP")) {
    std::printf("office kept in %s\n", work_dir().c_str());
    return 0;
  }
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return 0;
}
