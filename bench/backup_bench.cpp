// tavlexctl backup's work: the eight files of an office copied under the four
// file locks, then verified, for 200 persons with 10,000 log entries and for
// 2,000 persons with 1,000,000. "locked_ms" is how long the file locks were
// held (what a workstation that wants to write waits at most, and it waits up
// to five seconds before it gives up); "MB" what was copied; "calls" the
// file-system calls of one backup.
//
// TAVLEX_BENCH_SCALE (default 1) divides every size, for a quick run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "people_fill.h"
#include "store/backup.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/session.h"
#include "store/tables.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

namespace fs = std::filesystem;
using namespace tavlex;

namespace {

int scale() {
  const char* s = std::getenv("TAVLEX_BENCH_SCALE");
  const int v = s ? std::atoi(s) : 1;
  return v > 0 ? v : 1;
}

// The log's entries written under an exclusive open, then its index built.
void fill_log(const ProgramState& st, int entries) {
  store::Session db;
  bench::check(db.use(st.data_file(store::kActyFile), store::kActyAlias, store::OpenMode::Exclusive), "open ACTY.DB");
  const util::Date day = util::Date::from_ymd(2026, 12, 12);
  for (int i = 1; i <= entries; ++i) {
    bench::check(db.append_blank(), "append");
    (void)db.put_c("USERNAME", "PERSON " + std::to_string(100000 + i % 2000));
    (void)db.put_c("SYSTTYPE", "WIN");
    (void)db.put_d("ACTYDATE", day);
    (void)db.put_c("ACTYTIME", "14:05");
    (void)db.put_c("ACTYNAME", "Checked Out PERSON " + std::to_string(100000 + i % 2000));
    (void)db.put_c("COMMENTS", "At lunch");
  }
  db.unlock();
  bench::check(db.index_on(store::kLogKey, st.data_file(store::kActyNxFile)).ok(), "index ACTY.NX");
}

void BM_Backup(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0)) / scale();
  const int entries = static_cast<int>(state.range(1)) / scale();
  const fs::path root = fs::temp_directory_path() / ("tavlex-backup-bench-" + std::to_string(getpid()));
  fs::create_directories(root / "data");
  ProgramState st;
  st.MDATAPATH = (root / "data").string();
  store::Session db;
  util::SystemClock clock;
  util::NullEventPump pump;
  Env env{st, db, clock, pump};
  bench::check(store::create_missing_tables(env).ok(), "create the tables");
  db.close_all();
  for (const char* f : {store::kUserN1File, store::kUserN2File, store::kActyNxFile}) fs::remove(st.data_file(f));
  bench::fill_people(st, util::Date::from_ymd(2026, 12, 12), persons);
  fill_log(st, entries);

  double locked = 0, bytes = 0, calls = 0;
  for (auto _ : state) {
    const store::IoStats before = store::io_stats();
    auto made = store::backup_data(env, (root / "backups").string(), 5000);
    bench::check(made.ok(), "backup");
    calls = static_cast<double>((store::io_stats() - before).total());
    locked += static_cast<double>(made->locked_ms);
    bytes = static_cast<double>(made->bytes);
    state.PauseTiming();
    fs::remove_all(made->dir);
    state.ResumeTiming();
  }
  state.counters["locked_ms"] = benchmark::Counter(locked, benchmark::Counter::kAvgIterations);
  state.counters["MB"] = bytes / 1e6;
  state.counters["calls"] = calls;
  fs::remove_all(root);
}
BENCHMARK(BM_Backup)->Args({200, 10000})->Args({2000, 1000000})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
