// The in-out listing on the offscreen platform over 2,000, 10,000 and 50,000
// persons (the benchmark's argument): building it (INOUTLST without the
// update: the table opened, the window, the view and its first paint), the
// start until the listing has settled (INOUTLST with its first full update and
// the update meter, then a paint), one page down with its paint, and one
// repaint with nothing changed. The "calls" counters are the file-system calls
// per iteration (store::io_stats): on a file server each is a round trip.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "people_fill.h"
#include "shell/gui/board.h"
#include "shell/gui/board_procedures.h"
#include "shell/gui/listing_model.h"
#include "shell/gui/listing_view.h"
#include "shell/gui/listing_window.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/settings.h"
#include "store/tables.h"
#include "util/gui/event_pump.h"
#include "util/text.h"

namespace fs = std::filesystem;
using namespace tavlex;
using bench::check;

namespace {

struct Boxes final : util::MessageBoxes {
  void stop(const std::string&, const std::string&) override {}
  bool yes_no(const std::string&, const std::string&) override { return false; }
  void info(const std::string&, const std::string&) override {}
};

// One office of `persons` persons and its main window.
struct Office {
  fs::path dir;
  ProgramState st;
  store::Session db;
  util::SystemClock clock;
  gui::QtEventPump pump;
  Env env{st, db, clock, pump};
  shell::StatusIcon icon;
  Boxes boxes;
  std::unique_ptr<gui::Board> board;

  explicit Office(int persons)
      : dir(fs::temp_directory_path() /
            ("tavlex-listing-bench-" + std::to_string(getpid()) + "-" + std::to_string(persons))) {
    fs::create_directories(dir);
    st.MDATAPATH = dir.string();
    store::SYS_INIT(st);
    st.settings.MSYSTUMTR = false;
    st.user.MUSERNAME = util::padr("PERSON 101000", 64);
    db.set_deleted(true);
    check(store::create_missing_tables(env).ok(), "create the tables");
    db.close_all();
    bench::fill_people(st, clock.today(), persons);
    board = std::make_unique<gui::Board>(env, icon, boxes, [] {});
    gui::register_board_procedures(*board, boxes);
    check(board->build(true).ok(), "the board");
    board->window().resize(1280, 900);
    board->window().show();
    QApplication::processEvents();
  }
  ~Office() {
    board.reset();
    db.close_all();
    QApplication::processEvents();
    fs::remove_all(dir);
  }
  gui::ListingWindow& listing() { return *board->listing_window(); }
  void open(bool update) {
    listing().INOUTLST(update);
    listing().view()->viewport()->repaint();
  }
  void close() {
    listing().discard_timer();
    listing().close();
    db.close_all();
    QApplication::processEvents();
  }
};

// The offices, made once per size and closed before the application object goes.
std::map<int, std::unique_ptr<Office>>& offices() {
  static std::map<int, std::unique_ptr<Office>> o;
  return o;
}

Office& office(int persons) {
  auto& o = offices()[persons];
  if (!o) o = std::make_unique<Office>(persons);
  return *o;
}

void press(QWidget* w, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

// File-system calls per iteration over the timed loop, as a counter.
struct CallCount {
  store::IoStats start = store::io_stats();
  void report(benchmark::State& state) const {
    const store::IoStats d = store::io_stats() - start;
    state.counters["calls"] = benchmark::Counter(static_cast<double>(d.total()), benchmark::Counter::kAvgIterations);
  }
};

void BM_OpenListing(benchmark::State& state) {
  Office& o = office(static_cast<int>(state.range(0)));
  store::IoStats calls;
  for (auto _ : state) {
    const store::IoStats before = store::io_stats();
    o.open(false);
    calls = store::io_stats() - before;
    state.PauseTiming();
    o.close();
    state.ResumeTiming();
  }
  state.counters["calls"] = static_cast<double>(calls.total());
}

// From INOUTLST(true) until the listing has settled: the table opened, the
// window built, the first full update walked with its meter, a paint.
void BM_StartUntilSettled(benchmark::State& state) {
  Office& o = office(static_cast<int>(state.range(0)));
  o.st.settings.MSYSTUMTR = true;
  store::IoStats calls;
  for (auto _ : state) {
    const store::IoStats before = store::io_stats();
    o.open(true);
    QApplication::processEvents();
    calls = store::io_stats() - before;
    state.PauseTiming();
    o.close();
    state.ResumeTiming();
  }
  o.st.settings.MSYSTUMTR = false;
  state.counters["calls"] = static_cast<double>(calls.total());
}

// One page down with the paint that shows it; from the top again at the end.
void BM_PageDown(benchmark::State& state) {
  Office& o = office(static_cast<int>(state.range(0)));
  o.open(false);
  gui::ListingView* view = o.listing().view();
  press(view, Qt::Key_Home);
  const int last = view->model()->rowCount() - 1;
  CallCount count;
  for (auto _ : state) {
    if (view->currentIndex().row() >= last) press(view, Qt::Key_Home);
    press(view, Qt::Key_PageDown);
    view->viewport()->repaint();
  }
  count.report(state);
  o.close();
}

void BM_Repaint(benchmark::State& state) {
  Office& o = office(static_cast<int>(state.range(0)));
  o.open(false);
  gui::ListingView* view = o.listing().view();
  CallCount count;
  for (auto _ : state) view->viewport()->repaint();
  count.report(state);
  o.close();
}

// The live check after another workstation changed one person: the token,
// the rows read again, the view told.
void BM_LiveCheckAfterAChange(benchmark::State& state) {
  Office& o = office(static_cast<int>(state.range(0)));
  o.open(false);
  store::Session other;
  check(other.use(o.st.data_file(store::kUserFile), "OTHER"), "open USER.DB again");
  int n = 0;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    other.go_to(1);
    check(other.rlock(), "lock");
    (void)other.put_c("COMMENTS", "Change " + std::to_string(++n));
    other.unlock();
    const store::IoStats before = store::io_stats();
    state.ResumeTiming();
    benchmark::DoNotOptimize(o.listing().logic().live_check());
    calls += (store::io_stats() - before).total();
  }
  state.counters["calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
  o.close();
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("persons")->Arg(2000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OpenListing)->Apply(sizes);
BENCHMARK(BM_StartUntilSettled)->Apply(sizes);
BENCHMARK(BM_PageDown)->Apply(sizes);
BENCHMARK(BM_Repaint)->Apply(sizes);
BENCHMARK(BM_LiveCheckAfterAChange)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  offices().clear();  // the windows go while the application object is still there
  return 0;
}
