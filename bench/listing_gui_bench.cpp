// The in-out listing with 2,000 persons on the offscreen platform: building
// it (INOUTLST: the table opened, the window, the view and its first paint),
// a scroll through every row a page at a time with a paint per page, and one
// repaint. Every paint walks the controlling order and reads the visible rows
// from USER.DB, as the listing always does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <filesystem>
#include <memory>
#include <string>

#include "shell/gui/board.h"
#include "shell/gui/listing_model.h"
#include "shell/gui/listing_view.h"
#include "shell/gui/listing_window.h"
#include "store/dbcheck.h"
#include "store/settings.h"
#include "store/tables.h"
#include "util/gui/event_pump.h"
#include "util/text.h"

namespace fs = std::filesystem;
using namespace tavlex;

namespace {

constexpr int kPersons = 2000;

struct Boxes final : util::MessageBoxes {
  void stop(const std::string&, const std::string&) override {}
  bool yes_no(const std::string&, const std::string&) override { return false; }
  void info(const std::string&, const std::string&) override {}
};

// One office of 2,000 persons, a third of them out, and its main window.
struct Office {
  fs::path dir = fs::temp_directory_path() / ("tavlex-listing-bench-" + std::to_string(getpid()));
  ProgramState st;
  store::Session db;
  util::SystemClock clock;
  gui::QtEventPump pump;
  Env env{st, db, clock, pump};
  shell::StatusIcon icon;
  Boxes boxes;
  std::unique_ptr<gui::Board> board;

  Office() {
    fs::create_directories(dir);
    st.MDATAPATH = dir.string();
    store::SYS_INIT(st);
    st.MSYSTUMTR = false;
    st.MUSERNAME = util::padr("PERSON 101000", 64);
    db.set_deleted(true);
    if (!store::create_missing_tables(env).ok()) std::abort();
    db.select(1);
    db.use(st.data_file(store::kUserFile), store::kUserAlias);
    (void)db.ord_list_add(st.data_file(store::kUserN1File));
    (void)db.ord_list_add(st.data_file(store::kUserN2File));
    const util::Date today = clock.today();
    for (int i = 0; i < kPersons; ++i) {
      db.append_blank();
      (void)store::write_user_defaults(db);
      (void)db.put_c("USERNAME", "PERSON " + std::to_string(100000 + i));
      const bool out = i % 3 == 0;
      (void)db.put_c("USERSTAT", out ? "O" : "I");
      if (out) {
        (void)db.put_d("DATELEFT", today);
        (void)db.put_n("TIMELEFT", 100);
        (void)db.put_d("DATEBACK", today.add_days(1));
        (void)db.put_n("TIMEBACK", 200);
        (void)db.put_c("COMMENTS", "Visiting a customer");
        (void)db.put_c("CONTACTS", "Mobile 555 0100");
      }
      db.unlock();
    }
    db.close_all();
    board = std::make_unique<gui::Board>(st, icon, boxes, pump, [] {}, &env);
    board->build(true);
    board->window().resize(1280, 900);
    board->window().show();
    QApplication::processEvents();
  }
  ~Office() {
    board.reset();
    db.close_all();
    fs::remove_all(dir);
  }
  gui::ListingWindow& listing() { return *board->listing_window(); }
  void open() {
    listing().INOUTLST(false);
    listing().view()->viewport()->repaint();
  }
  void close() {
    listing().discard_timer();
    listing().close();
    db.close_all();
    QApplication::processEvents();
  }
};

void press(QWidget* w, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

Office& office() {
  static Office o;
  return o;
}

void BM_OpenListing(benchmark::State& state) {
  Office& o = office();
  for (auto _ : state) {
    o.open();
    state.PauseTiming();
    o.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenListing)->Unit(benchmark::kMillisecond);

void BM_ScrollThroughAllRows(benchmark::State& state) {
  Office& o = office();
  o.open();
  gui::ListingView* view = o.listing().view();
  int pages = 0;
  for (auto _ : state) {
    press(view, Qt::Key_Home);
    const int last = view->listing_model()->rowCount() - 1;
    pages = 0;
    while (view->currentIndex().row() < last) {
      press(view, Qt::Key_PageDown);
      view->viewport()->repaint();
      ++pages;
    }
  }
  state.counters["pages"] = pages;
  o.close();
}
BENCHMARK(BM_ScrollThroughAllRows)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& state) {
  Office& o = office();
  o.open();
  gui::ListingView* view = o.listing().view();
  for (auto _ : state) view->viewport()->repaint();
  o.close();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

// The part of every paint that reads the order: a walk of all 2,000 records.
void BM_ReadTheOrder(benchmark::State& state) {
  Office& o = office();
  o.open();
  gui::ListingModel* model = o.listing().model();
  for (auto _ : state) benchmark::DoNotOptimize(model->sync());
  o.close();
}
BENCHMARK(BM_ReadTheOrder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
