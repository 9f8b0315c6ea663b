// The table engine side by side with SQLite, on the work the board does:
//  (a) log appends, each an open, append, close, onto a log of 100,000 entries;
//  (b) exact seeks by name in a person table of 10,000;
//  (c) a walk of 10,000 persons in status order reading every field;
//  (d) building the name index for 100,000 persons and the log index for
//      1,000,000 entries;
//  (e) the newest 100 entries of a 1,000,000-entry log from a cold open.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true:
// the closing table then compares medians.
// SQLite gets one indexed table per DBF table and runs with synchronous=OFF,
// as the engine does not force every append to the disk either.
// After the Google Benchmark output it prints each pair and the ratio ours/SQLite.
//
// TAVLEX_BENCH_SCALE (default 1) divides every size, for a quick run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/file.h"
#include "store/session.h"
#include "store/tables.h"
#include "util/text.h"

namespace fs = std::filesystem;
using namespace tavlex;
using store::OpenMode;
using store::Session;

namespace {

// Reads the divisor on each call; a missing, non-numeric, zero or negative value falls back to 1,
// since atoi yields 0 for text it cannot read.
int scale() {
  const char* s = std::getenv("TAVLEX_BENCH_SCALE");
  const int v = s ? std::atoi(s) : 1;
  return v > 0 ? v : 1;
}

// Sizes are fixed at static initialisation, before main runs, and integer division rounds down:
// TAVLEX_BENCH_SCALE=3 gives 33333 log entries and 3333 persons.
const int kLogEntries = 100000 / scale();
const int kAppends = 10000 / scale();
const int kPersons = 10000 / scale();
const int kSeeks = 100000 / scale();
const int kBuildPersons = 100000 / scale();
const int kBigLog = 1000000 / scale();

// One directory per process, created on first use and shared by every table the run builds; main
// removes it at exit.
fs::path work_dir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tavlex-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The number part makes each i a distinct name, e.g. i = 9 gives "BRUNO PERSON 100009"; the first
// name only cycles every 8.
std::string person_name(int i) {
  static const char* const first[] = {"ANNA", "BRUNO", "CLAIRE", "DAVID", "EMMA", "FELIX", "GRACE", "HENRIK"};
  return std::string(first[i % 8]) + " PERSON " + std::to_string(100000 + i);
}

// File-system calls per item over the timed loop, as a counter.
struct CallCount {
  // Captured when the object is built, so calls made before that are not counted: the table setup
  // and, for the seek and walk, the opening too.
  store::IoStats start = store::io_stats();
  void report(benchmark::State& state, double items) const {
    // The delta is divided by the item count, e.g. 30000 calls over 3 iterations of 10000 appends
    // gives 1.0.
    const store::IoStats d = store::io_stats() - start;
    state.counters["calls/item"] = static_cast<double>(d.total()) / items;
  }
};

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench setup failed: %s\n", what);
    std::exit(1);
  }
}

// --- our engine -------------------------------------------------------------

std::string make_log(const std::string& name, int entries) {
  const std::string path = (work_dir() / (name + ".DB")).string();
  const std::string index = (work_dir() / (name + ".NX")).string();
  // An existing table is reused as it stands, so benchmarks naming the same table (BIG) and later
  // repetitions share one file, and the APPEND log keeps the entries appended by earlier
  // iterations.
  if (fs::exists(path)) return path;
  check(Session::create_table(path, store::acty_fields()).ok(), "create log");
  Session db;
  check(db.use(path, "DACTY", OpenMode::Exclusive), "open log");
  // Written under the exclusive open, with 500 user names repeating in turn.
  for (int i = 0; i < entries; ++i) {
    check(db.append_blank(), "append");
    (void)db.put_c("USERNAME", person_name(i % 500));
    (void)db.put_c("SYSTTYPE", "WIN");
    (void)db.put_d("ACTYDATE", util::Date::from_ymd(2026, 12, 12));
    (void)db.put_c("ACTYTIME", "09:41");
    (void)db.put_c("ACTYNAME", "Checked In " + person_name(i % 500));
  }
  // The index is built once, after all the appends.
  check(db.index_on(store::kLogKey, index).ok(), "index log");
  db.close_all();
  return path;
}

std::string make_users(const std::string& name, int persons, bool with_indexes) {
  const std::string path = (work_dir() / (name + ".DB")).string();
  if (fs::exists(path)) return path;
  check(Session::create_table(path, store::user_fields()).ok(), "create users");
  Session db;
  check(db.use(path, "DUSER", OpenMode::Exclusive), "open users");
  // Fixed seed: the record order differs from name order but is the same on every run, and
  // sq_make_users shuffles with the same seed, so both engines hold the records in the same order.
  std::mt19937 rng(7);
  std::vector<int> order(static_cast<std::size_t>(persons));
  for (int i = 0; i < persons; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  static const char* const kStatus[] = {"I", "O", "U"};
  // The status follows i, not the record position, so I, O and U each go to a third of the
  // persons.
  for (int i : order) {
    check(db.append_blank(), "append");
    (void)store::write_user_defaults(db);
    (void)db.put_c("USERNAME", person_name(i));
    (void)db.put_c("USERSTAT", kStatus[i % 3]);
  }
  // Without indexes the table serves the index-build benchmark, which builds N1 itself.
  if (with_indexes) {
    check(db.index_on(store::kUserN1Key, (work_dir() / (name + ".N1")).string()).ok(), "index n1");
    check(db.index_on(store::kUserN2Key, (work_dir() / (name + ".N2")).string()).ok(), "index n2");
  }
  db.close_all();
  return path;
}

void BM_Ours_LogAppend(benchmark::State& state) {
  const std::string path = make_log("APPEND", kLogEntries);
  const std::string index = (work_dir() / "APPEND.NX").string();
  CallCount calls;
  for (auto _ : state) {
    // Each append is a full open, index attach, append and close, as the SQLite side opens,
    // inserts and closes per entry.
    for (int i = 0; i < kAppends; ++i) {
      Session db;
      db.select(9);
      check(db.use(path, "DACTY", OpenMode::Shared), "open");
      check(db.ord_list_add(index).ok(), "index");
      check(db.append_blank(), "append");
      (void)db.put_c("USERNAME", "BENCH");
      (void)db.put_c("SYSTTYPE", "WIN");
      (void)db.put_d("ACTYDATE", util::Date::from_ymd(2026, 12, 12));
      (void)db.put_c("ACTYTIME", "09:41");
      (void)db.put_c("ACTYNAME", "Checked In BENCH");
      db.close();
    }
  }
  // Items are appended entries, so calls/item counts each append's open and close as well.
  calls.report(state, static_cast<double>(state.iterations()) * kAppends);
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_Ours_Seek(benchmark::State& state) {
  const std::string path = make_users("SEEK", kPersons, true);
  Session db;
  check(db.use(path, "DUSER", OpenMode::Shared), "open");
  check(db.ord_list_add((work_dir() / "SEEK.N1").string()).ok(), "n1");
  // Both sides seed with 1 and so start from the same sequence of sought names; rng() % kPersons
  // stays below the table size, so every name sought was written and found must equal kSeeks.
  std::mt19937 rng(1);
  CallCount calls;
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kSeeks; ++i) found += db.seek(person_name(static_cast<int>(rng() % kPersons)));
    check(found == kSeeks, "every seek finds");
  }
  calls.report(state, static_cast<double>(state.iterations()) * kSeeks);
  state.SetItemsProcessed(state.iterations() * kSeeks);
}

void BM_Ours_StatusWalk(benchmark::State& state) {
  const std::string path = make_users("WALK", kPersons, true);
  Session db;
  check(db.use(path, "DUSER", OpenMode::Shared), "open");
  check(db.ord_list_add((work_dir() / "WALK.N1").string()).ok(), "n1");
  check(db.ord_list_add((work_dir() / "WALK.N2").string()).ok(), "n2");
  // Selects the second index added, WALK.N2, so the walk runs in the status-key order the SQLite
  // side gets from ORDER BY statkey.
  db.set_order(2);
  const int fields = db.field_count();
  CallCount calls;
  for (auto _ : state) {
    std::size_t bytes = 0;
    int rows = 0;
    for (db.go_top(); !db.eof(); db.skip()) {
      // Field numbers run from 1 to field_count inclusive; every field of every row is read as
      // text and its length summed.
      for (int f = 1; f <= fields; ++f) bytes += db.get_c(db.field_def(f).name).size();
      ++rows;
    }
    check(rows == kPersons, "walk sees everyone");
    // Keeps the sum alive so the reads are not dropped as unused.
    benchmark::DoNotOptimize(bytes);
  }
  calls.report(state, static_cast<double>(state.iterations()) * kPersons);
  state.SetItemsProcessed(state.iterations() * kPersons);
}

void BM_Ours_BuildUserN1(benchmark::State& state) {
  const std::string path = make_users("BUILD", kBuildPersons, false);
  Session db;
  check(db.use(path, "DUSER", OpenMode::Exclusive), "open");
  // Each iteration rebuilds the same index file from the same table, so every iteration does the
  // same work.
  for (auto _ : state) check(db.index_on(store::kUserN1Key, (work_dir() / "BUILD.N1").string()).ok(), "build");
  state.SetItemsProcessed(state.iterations() * kBuildPersons);
}

void BM_Ours_BuildActyNx(benchmark::State& state) {
  const std::string path = make_log("BIG", kBigLog);
  Session db;
  check(db.use(path, "DACTY", OpenMode::Exclusive), "open");
  // Built into BIGB.NX, which leaves BIG.NX, read by the cold-open benchmark, untouched.
  for (auto _ : state) check(db.index_on(store::kLogKey, (work_dir() / "BIGB.NX").string()).ok(), "build");
  state.SetItemsProcessed(state.iterations() * kBigLog);
}

void BM_Ours_NewestFromColdOpen(benchmark::State& state) {
  const std::string path = make_log("BIG", kBigLog);
  CallCount calls;
  for (auto _ : state) {
    // A fresh Session each iteration, so the open and the index attach are part of every timed
    // read.
    Session db;
    check(db.use(path, "DACTY", OpenMode::Shared), "open");
    check(db.ord_list_add((work_dir() / "BIG.NX").string()).ok(), "index");
    int n = 0;
    // The first 100 entries in the log index's order, each read through its ACTYNAME field.
    for (db.go_top(); !db.eof() && n < 100; db.skip(), ++n) benchmark::DoNotOptimize(db.get_c("ACTYNAME"));
    check(n == 100, "100 entries");
  }
  // One item per iteration, so calls/item here is calls per cold read of 100.
  calls.report(state, static_cast<double>(state.iterations()));
}

// --- SQLite -------------------------------------------------------------------

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  // Any failing statement ends the run with the statement and SQLite's message, or "?" when SQLite
  // gives none.
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), err ? err : "?");
    std::exit(1);
  }
}

sqlite3* sq_open(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
  // synchronous is a per-connection setting, so every open sets it again, including each append's
  // in BM_SQLite_LogAppend.
  exec(db, "PRAGMA synchronous=OFF");
  return db;
}

const char* kSqActy =
    "CREATE TABLE acty(id INTEGER PRIMARY KEY, username TEXT, systtype TEXT, actydate TEXT, actytime TEXT, "
    "actyname TEXT, comments TEXT)";

std::string sq_make_log(const std::string& name, int entries) {
  const std::string path = (work_dir() / (name + ".sqlite")).string();
  if (fs::exists(path)) return path;
  sqlite3* db = sq_open(path);
  exec(db, kSqActy);
  // All rows go in one transaction, so the load commits once instead of once per row.
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO acty(username,systtype,actydate,actytime,actyname,comments) VALUES(?,?,?,?,?,?)",
                     -1, &st, nullptr);
  for (int i = 0; i < entries; ++i) {
    const std::string n = person_name(i % 500), t = "Checked In " + n;
    // SQLITE_TRANSIENT makes SQLite copy the per-row strings; the literals outlive the statement
    // and are bound with SQLITE_STATIC.
    sqlite3_bind_text(st, 1, n.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, "WIN", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, "20261212", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 4, "09:41", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, t.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, "", -1, SQLITE_STATIC);
    sqlite3_step(st);
    // Reset lets the one prepared statement run again for the next row; every parameter is bound
    // afresh each time.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
  // The log order: newest first, as its own index (the rowid alone would do).
  exec(db, "CREATE INDEX acty_nx ON acty(id DESC)");
  sqlite3_close(db);
  return path;
}

const char* kSqUser =
    "CREATE TABLE user(username TEXT, useradmn INT, useralta INT, usercode TEXT, usersort INT, usercomm TEXT, "
    "usercont TEXT, userdate TEXT, usertime TEXT, userlogs INT, userstat TEXT, dateleft TEXT, timeleft INT, "
    "dateback TEXT, timeback INT, comments TEXT, contacts TEXT, usercols INT, usertone INT, userzoom INT, "
    "userhotk TEXT, userhote INT, userhotx INT, userhotp TEXT, userfore INT, userback INT, userfont TEXT, "
    "usersize INT, userface TEXT, userwall INT, usercol1 INT, usercol2 INT, usercol3 INT, usercol4 INT, "
    "usercol5 INT, usercol6 INT, statkey TEXT)";

std::string sq_make_users(const std::string& name, int persons, bool with_indexes) {
  const std::string path = (work_dir() / (name + ".sqlite")).string();
  if (fs::exists(path)) return path;
  sqlite3* db = sq_open(path);
  exec(db, kSqUser);
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  // Three placeholders, for username, userstat and statkey; every other column gets the same fixed
  // value in every row.
  sqlite3_prepare_v2(db,
                     "INSERT INTO user VALUES(?,1,1,'',1,'Default Comment','Default Contact','19800101','00:00',0,?,"
                     "'',0,'',0,'','',1,1,1,'Q',1,1,'C:\\TEMP',2,16,'A',12,'R',1,20,140,120,120,170,170,?)",
                     -1, &st, nullptr);
  std::mt19937 rng(7);
  std::vector<int> order(static_cast<std::size_t>(persons));
  for (int i = 0; i < persons; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  static const char* const kStatus[] = {"I", "O", "U"};
  for (int i : order) {
    const std::string n = person_name(i);
    // statkey is built from the status and the name by store::user_status_key; the status walk
    // orders by it.
    const std::string key = store::user_status_key(kStatus[i % 3], n);
    sqlite3_bind_text(st, 1, n.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, kStatus[i % 3], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
  // As in make_users, the indexes come after the load and commit.
  if (with_indexes) {
    exec(db, "CREATE INDEX user_n1 ON user(username)");
    exec(db, "CREATE INDEX user_n2 ON user(statkey)");
  }
  sqlite3_close(db);
  return path;
}

void BM_SQLite_LogAppend(benchmark::State& state) {
  const std::string path = sq_make_log("APPEND", kLogEntries);
  for (auto _ : state) {
    // One connection per entry, as on the engine side; outside a transaction each INSERT commits
    // on its own.
    for (int i = 0; i < kAppends; ++i) {
      sqlite3* db = sq_open(path);
      exec(db,
           "INSERT INTO acty(username,systtype,actydate,actytime,actyname,comments) "
           "VALUES('BENCH','WIN','20261212','09:41','Checked In BENCH','')");
      sqlite3_close(db);
    }
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}

void BM_SQLite_Seek(benchmark::State& state) {
  sqlite3* db = sq_open(sq_make_users("SEEK", kPersons, true));
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM user WHERE username = ?", -1, &st, nullptr);
  std::mt19937 rng(1);
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kSeeks; ++i) {
      const std::string n = person_name(static_cast<int>(rng() % kPersons));
      sqlite3_bind_text(st, 1, n.c_str(), -1, SQLITE_TRANSIENT);
      // A found name yields SQLITE_ROW on the first step; the reset readies the statement for the
      // next binding.
      found += sqlite3_step(st) == SQLITE_ROW;
      sqlite3_reset(st);
    }
    check(found == kSeeks, "every seek finds");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kSeeks);
}

void BM_SQLite_StatusWalk(benchmark::State& state) {
  sqlite3* db = sq_open(sq_make_users("WALK", kPersons, true));
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM user ORDER BY statkey", -1, &st, nullptr);
  // The column count is known from the prepared statement alone, before any step.
  const int cols = sqlite3_column_count(st);
  for (auto _ : state) {
    std::size_t bytes = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < cols; ++c) bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
      ++rows;
    }
    // The reset after the last row lets the next iteration run the query from the start.
    sqlite3_reset(st);
    check(rows == kPersons, "walk sees everyone");
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kPersons);
}

void BM_SQLite_BuildUserN1(benchmark::State& state) {
  sqlite3* db = sq_open(sq_make_users("BUILD", kBuildPersons, false));
  for (auto _ : state) {
    // CREATE INDEX fails on a name that already exists, which would end the run through exec, so
    // the index is dropped after each build, outside the timed part.
    exec(db, "CREATE INDEX user_n1 ON user(username)");
    state.PauseTiming();
    exec(db, "DROP INDEX user_n1");
    state.ResumeTiming();
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kBuildPersons);
}

void BM_SQLite_BuildActyNx(benchmark::State& state) {
  sqlite3* db = sq_open(sq_make_log("BIG", kBigLog));
  for (auto _ : state) {
    // A second name, acty_nx2, so acty_nx, made with the table, stays in place.
    exec(db, "CREATE INDEX acty_nx2 ON acty(id DESC)");
    state.PauseTiming();
    exec(db, "DROP INDEX acty_nx2");
    state.ResumeTiming();
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kBigLog);
}

void BM_SQLite_NewestFromColdOpen(benchmark::State& state) {
  const std::string path = sq_make_log("BIG", kBigLog);
  for (auto _ : state) {
    sqlite3* db = sq_open(path);
    sqlite3_stmt* st = nullptr;
    // Prepared inside the loop, so each iteration pays for a cold open and a fresh statement, like
    // the engine side's fresh Session.
    sqlite3_prepare_v2(db, "SELECT actyname FROM acty ORDER BY id DESC LIMIT 100", -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
      ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    check(n == 100, "100 entries");
  }
}

// Collects the real time per iteration of every benchmark for the ratio table:
// the median of the repetitions when there are several, else the one run.
class PairReporter : public benchmark::ConsoleReporter {
 public:
  // The console output is unchanged; the override only records times and counters.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.run_name.function_name;
      // Once a name's median is seen it wins: a median replaces any plain time recorded before it,
      // and later plain runs of that name are skipped. With no aggregates, the plain run's time is
      // kept.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && (r.run_type != Run::RT_Iteration || medians.count(name))) continue;
      if (median) medians.insert(name);
      // GetAdjustedRealTime gives the time per iteration in the benchmark's unit, milliseconds
      // here, which matches the table's ms columns.
      times[name] = r.GetAdjustedRealTime();
      // Only the engine's benchmarks set calls/item, and the two build benchmarks don't, so those
      // names have no entry.
      if (auto c = r.counters.find("calls/item"); c != r.counters.end()) calls[name] = c->second;
    }
  }
  std::map<std::string, double> times, calls;
  std::set<std::string> medians;
};

}  // namespace

// Registers the engine's and SQLite's benchmark for one workload, the engine's first.
#define PAIR(name)                                          \
  BENCHMARK(BM_Ours_##name)->Unit(benchmark::kMillisecond); \
  BENCHMARK(BM_SQLite_##name)->Unit(benchmark::kMillisecond);

PAIR(LogAppend)
PAIR(Seek)
PAIR(StatusWalk)
PAIR(BuildUserN1)
PAIR(BuildActyNx)
PAIR(NewestFromColdOpen)

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-22s %14s %14s %8s %12s\n", "work (medians)", "ours (ms)", "SQLite (ms)", "ratio", "calls/item");
  // Only names in this list get a row, so a new PAIR must be added here too.
  for (const char* name : {"LogAppend", "Seek", "StatusWalk", "BuildUserN1", "BuildActyNx", "NewestFromColdOpen"}) {
    const auto ours = reporter.times.find(std::string("BM_Ours_") + name);
    const auto theirs = reporter.times.find(std::string("BM_SQLite_") + name);
    // A pair with either side filtered out or not run is left out of the table.
    if (ours == reporter.times.end() || theirs == reporter.times.end()) continue;
    const auto calls = reporter.calls.find(std::string("BM_Ours_") + name);
    // Stays empty unless a calls/item counter was recorded, so the build rows show a blank column.
    char c[32] = "";
    if (calls != reporter.calls.end()) std::snprintf(c, sizeof c, "%.4f", calls->second);
    // A ratio above 1 means the engine was slower: 12 ms against 4 ms prints 3.00.
    std::printf("%-22s %14.3f %14.3f %8.2f %12s\n", name, ours->second, theirs->second, ours->second / theirs->second,
                c);
  }
  std::printf("(calls/item: file-system calls per appended entry, per seek, per walked row, per cold read of 100)\n");
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing at exit.
  fs::remove_all(work_dir(), ec);
  return 0;
}
