// The activity log review over a log of 1,000,000 entries on the offscreen
// platform: opening the browse (the model, the view and its first paint),
// paging down through it with a paint per page, and jumping to the oldest
// entry. The browse reads only the rows it shows, through the log's index; the
// "reads" counter gives the records read from the table per iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <filesystem>
#include <memory>
#include <string>

#include "admin/gui/log_model.h"
#include "admin/log_review.h"
#include "store/dbcheck.h"
#include "store/settings.h"
#include "store/tables.h"
#include "util/gui/event_pump.h"
#include "util/text.h"

namespace fs = std::filesystem;
using namespace tavlex;

namespace {

constexpr int kEntries = 1000000;

struct Office {
  fs::path dir = fs::temp_directory_path() / ("tavlex-log-bench-" + std::to_string(getpid()));
  ProgramState st;
  store::Session db;
  util::SystemClock clock;
  gui::QtEventPump pump;
  Env env{st, db, clock, pump};

  Office() {
    fs::create_directories(dir);
    st.MDATAPATH = dir.string();
    store::SYS_INIT(st);
    st.user.MUSERNAME = util::padr("JANE SMITH", 64);
    db.set_deleted(true);
    if (!store::create_missing_tables(env).ok()) std::abort();
    // A long-running office's activity log, written in one go.
    if (!db.use(st.data_file(store::kActyFile), store::kActyAlias, store::OpenMode::Exclusive)) std::abort();
    const util::Date day = clock.today();
    for (int i = 1; i <= kEntries; ++i) {
      db.append_blank();
      (void)db.put_c("USERNAME", "PERSON " + std::to_string(100000 + i % 2000));
      (void)db.put_c("SYSTTYPE", "WIN");
      (void)db.put_d("ACTYDATE", day);
      (void)db.put_c("ACTYTIME", "14:05");
      (void)db.put_c("ACTYNAME", "Checked Out PERSON " + std::to_string(i));
      (void)db.put_c("COMMENTS", "Visiting a customer");
    }
    db.unlock();
    if (!db.index_on("-RecNo()", st.data_file(store::kActyNxFile)).ok()) std::abort();
    db.close_all();
  }
  ~Office() {
    db.close_all();
    fs::remove_all(dir);
  }
};

Office& office() {
  static Office o;
  return o;
}

// The review's browse as the dialog sets it up.
struct Review {
  std::unique_ptr<admin::gui::LogModel> model;
  QTableView view;
  explicit Review(Office& o) {
    if (!admin::open_log(o.env, admin::LogKind::Acty)) std::abort();
    model = std::make_unique<admin::gui::LogModel>(o.env, admin::LogKind::Acty);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.setModel(model.get());
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();  // the window is exposed
    view.setCurrentIndex(model->index(0, 0));
    view.viewport()->repaint();
  }
  ~Review() { view.setModel(nullptr); }
};

void press(QWidget* w, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

void BM_OpenReview(benchmark::State& state) {
  Office& o = office();
  std::uint64_t reads = 0;
  for (auto _ : state) {
    Review r(o);
    reads = r.model->rows().reads();
    state.PauseTiming();
    o.db.close_all();
    state.ResumeTiming();
  }
  state.counters["rows"] = kEntries;
  state.counters["reads"] = static_cast<double>(reads);
}
BENCHMARK(BM_OpenReview)->Unit(benchmark::kMillisecond);

void BM_PageDown1000Pages(benchmark::State& state) {
  Office& o = office();
  Review r(o);
  for (auto _ : state) {
    r.view.setCurrentIndex(r.model->index(0, 0));
    for (int page = 0; page < 1000; ++page) {
      press(&r.view, Qt::Key_PageDown);
      r.view.viewport()->repaint();
    }
  }
  state.counters["row_reached"] = r.view.currentIndex().row();
  state.counters["reads"] = static_cast<double>(r.model->rows().reads());
  o.db.close_all();
}
BENCHMARK(BM_PageDown1000Pages)->Unit(benchmark::kMillisecond);

void BM_JumpToOldestAndBack(benchmark::State& state) {
  Office& o = office();
  Review r(o);
  for (auto _ : state) {
    press(&r.view, Qt::Key_End);
    r.view.viewport()->repaint();
    press(&r.view, Qt::Key_Home);
    r.view.viewport()->repaint();
  }
  state.counters["reads"] = static_cast<double>(r.model->rows().reads());
  o.db.close_all();
}
BENCHMARK(BM_JumpToOldestAndBack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
