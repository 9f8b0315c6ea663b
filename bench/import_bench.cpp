// Importing people from a text file of names into USER.DB:
//  - 10,000 new names into a board of 100 people (every name added);
//  - the same file again (every name found and skipped);
//  - reading the names only (the text pass without the table).
// Each run starts from a fresh data directory. The import flushes once at the
// end of a run, as the board does with buffering on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "admin/import.h"
#include "store/dbcheck.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

namespace fs = std::filesystem;
using namespace tavlex;

namespace {

constexpr int kNames = 10000;

struct Board {
  fs::path dir;
  ProgramState st;
  store::Session db;
  util::SystemClock clock;
  util::NullEventPump pump;
  Env env{st, db, clock, pump};

  Board() {
    static int n = 0;
    dir = fs::temp_directory_path() / ("tavlex-import-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    st.MDATAPATH = dir.string();
    st.user.MUSERADMN = true;
    db.set_deleted(true);
    if (!store::create_missing_tables(env)) std::abort();
  }
  ~Board() {
    db.close_all();
    fs::remove_all(dir);
  }
  std::string names(int first, int count) {
    const std::string path = (dir / "NAMES.TXT").string();
    std::ofstream out(path, std::ios::binary);
    for (int i = first; i < first + count; ++i) out << "Person Number " << i << " Of The Office\r\n";
    return path;
  }
};

void BM_ImportNew(benchmark::State& state) {
  std::vector<std::unique_ptr<Board>> done;  // removed after the timing
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<Board>();
    (void)admin::import_names(b->env, b->names(0, 100), false, false, 100);
    const std::string file = b->names(100, kNames);
    state.ResumeTiming();
    auto c = admin::import_names(b->env, file, false, false, kNames);
    if (!c || c->added != kNames) state.SkipWithError("not every name was added");
    done.push_back(std::move(b));
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_ImportNew)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportAgain(benchmark::State& state) {
  Board b;
  const std::string file = b.names(0, kNames);
  (void)admin::import_names(b.env, file, false, false, kNames);
  for (auto _ : state) {
    auto c = admin::import_names(b.env, file, false, false, kNames);
    if (!c || c->skipped != kNames) state.SkipWithError("names added twice");
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_ImportAgain)->Unit(benchmark::kMillisecond);

void BM_ReadNames(benchmark::State& state) {
  Board b;
  const std::string file = b.names(0, kNames);
  for (auto _ : state) benchmark::DoNotOptimize(admin::count_names(file));
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_ReadNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
