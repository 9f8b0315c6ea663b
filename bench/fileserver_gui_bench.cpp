// What the board would cost on a file server, where every file-system call is
// a network round trip: the calls (store::io_stats) of opening the board (the
// start-up chain, then the listing with its first full update), one repaint
// with nothing changed, one check-out (INOUTUSR with its log entry), one full
// update, and one live check, for 200 and 2,000 persons, on the offscreen
// platform. After the Google Benchmark output it prints a table: the calls
// (in all and by kind), the time their round trips take at 0.3 ms per call,
// the local CPU time, and the two together.
//
// The counts are those of a local file system, and of SMB, whose client
// shows other workstations' writes at once. On NFS, which serves cached data,
// the engine also takes the lock around reads that it makes without one here
// (the change token's table read, index reads): a lock and an unlock more
// per such read, so a live check with nothing changed costs 4 calls there.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../tests/support/fake_clock.h"
#include "identity/logon.h"
#include "identity/user.h"
#include "netware/transports.h"
#include "people_fill.h"
#include "shell/board_steps.h"
#include "shell/gui/board.h"
#include "shell/gui/board_procedures.h"
#include "shell/gui/listing_view.h"
#include "shell/gui/listing_window.h"
#include "shell/store_steps.h"
#include "status/check_inout.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/tables.h"
#include "store/upgrade.h"
#include "util/gui/event_pump.h"
#include "util/text.h"

namespace fs = std::filesystem;
using namespace tavlex;
using bench::check;

namespace {

constexpr double kMsPerCall = 0.3;
const char* const kMe = "PERSON 100001";

struct Boxes final : util::MessageBoxes {
  void stop(const std::string& text, const std::string&) override { std::fprintf(stderr, "stop: %s\n", text.c_str()); }
  bool yes_no(const std::string&, const std::string&) override { return false; }
  void info(const std::string&, const std::string&) override {}
};
struct Logon final : identity::LogonPort {
  std::optional<std::string> ask_user_name(const std::string&) override { return kMe; }
};
struct CheckDialog final : store::DatabaseCheckDialog {
  bool ask_create(const std::vector<std::string>&) override { return false; }
};
struct VersionDialog final : store::VersionDialog {
  bool run(const std::function<void(store::VersionMeters&)>&) override { return false; }
};
// The check-in/out dialog: out until tomorrow, or in.
struct Dialogs final : status::StatusDialogs {
  status::Choice choice = status::Choice::Out;
  std::optional<std::string> private_code() override { return std::nullopt; }
  status::ListAnswer pick(const status::ListRequest& r) override {
    status::ListAnswer a{choice, r.values};
    a.values.comment = "At a customer";
    return a;
  }
  status::TypedAnswer typed(const status::TypedRequest& r) override { return {choice, r.values}; }
};

// A data directory with `persons` persons, a third of them out.
fs::path make_office(int persons) {
  const fs::path dir = fs::temp_directory_path() /
                       ("tavlex-fileserver-bench-" + std::to_string(getpid()) + "-" + std::to_string(persons));
  fs::create_directories(dir);
  ProgramState st;
  st.MDATAPATH = dir.string();
  store::Session db;
  util::SystemClock clock;
  util::NullEventPump pump;
  Env env{st, db, clock, pump};
  check(store::create_missing_tables(env).ok(), "create the tables");
  db.close_all();
  bench::fill_people(st, clock.today(), persons);
  return dir;
}

// One workstation: the program's state, engine and clock, and its board once opened.
struct Workstation {
  fs::path dir;
  ProgramState st;
  store::Session db;
  util::FakeClock clock{util::SystemClock().today(), 10, 0};
  gui::QtEventPump pump;
  Env env{st, db, clock, pump};
  shell::StatusIcon icon;
  Boxes boxes;
  std::unique_ptr<gui::Board> board;

  explicit Workstation(fs::path d) : dir(std::move(d)) { db.set_clock(&clock); }
  ~Workstation() {
    board.reset();
    db.close_all();
    QApplication::processEvents();
  }

  // MAIN's chain up to the window, then the board with its listing and the
  // first full update.
  void open() {
    netware::NoShellTransport none;
    netware::Shell net(none);
    Logon logon;
    identity::Sources sources{net, "", &logon};
    shell::BoardSteps rest(env, net, sources, boxes);
    CheckDialog check_dialog;
    VersionDialog version_dialog;
    shell::StoreSteps steps(rest, env, check_dialog, version_dialog, boxes);
    st.MDATAPATH = dir.string();
    steps.N_READY();
    steps.prepare_engine();
    check(steps.DBF_CHEK().ok() && steps.NTX_CHEK().ok() && steps.VER_CHEK().ok() && steps.SYS_CHEK().ok(),
          "the start-up checks");
    steps.SYS_INIT();
    check(steps.GET_USER().ok(), "sign-on");
    steps.INOUTINI();
    board = std::make_unique<gui::Board>(env, icon, boxes, [this] { db.close_all(); });
    gui::register_board_procedures(*board, boxes);
    check(board->build(true).ok(), "the board");
    board->window().resize(1280, 900);
    board->window().show();
    activate();
    board->listing().INOUTLST(true);
    listing().view()->viewport()->repaint();
  }
  void close() {
    if (board) {
      listing().discard_timer();
      listing().close();
    }
    board.reset();
    db.close_all();
    QApplication::processEvents();
  }
  gui::ListingWindow& listing() { return *board->listing_window(); }
  // The board's main window is the active one (the full update's rule).
  void activate() {
    board->window().activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &board->window(); ++i) {
      QApplication::processEvents();
      usleep(1000);
    }
    check(QApplication::activeWindow() == &board->window(), "the main window active");
  }
};

std::map<int, fs::path>& offices() {
  static std::map<int, fs::path> o;
  return o;
}

const fs::path& office(int persons) {
  auto& dir = offices()[persons];
  if (dir.empty()) dir = make_office(persons);
  return dir;
}

// Calls per iteration of what ran between start() and stop(), in all and by kind.
struct Calls {
  store::IoStats sum, at;
  void start() { at = store::io_stats(); }
  void stop() {
    const store::IoStats d = store::io_stats() - at;
    sum = {sum.opens + d.opens, sum.reads + d.reads, sum.writes + d.writes, sum.locks + d.locks,
           sum.stats + d.stats, sum.syncs + d.syncs, sum.names + d.names};
  }
  void report(benchmark::State& state) const {
    auto avg = [](std::uint64_t n) {
      return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations);
    };
    state.counters["calls"] = avg(sum.total());
    state.counters["opens"] = avg(sum.opens);
    state.counters["reads"] = avg(sum.reads);
    state.counters["writes"] = avg(sum.writes);
    state.counters["locks"] = avg(sum.locks);
    state.counters["stats"] = avg(sum.stats);
    state.counters["syncs"] = avg(sum.syncs);
    state.counters["names"] = avg(sum.names);
  }
};

void BM_OpenBoard(benchmark::State& state) {
  const fs::path& dir = office(static_cast<int>(state.range(0)));
  Calls calls;
  for (auto _ : state) {
    state.PauseTiming();
    auto ws = std::make_unique<Workstation>(dir);
    calls.start();
    state.ResumeTiming();
    ws->open();
    state.PauseTiming();
    calls.stop();
    ws.reset();
    state.ResumeTiming();
  }
  calls.report(state);
}

// The open boards for the operations below, closed before the application object goes.
std::map<int, std::unique_ptr<Workstation>>& boards() {
  static std::map<int, std::unique_ptr<Workstation>> b;
  return b;
}

Workstation& open_board(int persons) {
  auto& ws = boards()[persons];
  if (!ws) {
    ws = std::make_unique<Workstation>(office(persons));
    ws->open();
  }
  return *ws;
}

// A repaint with nothing changed; `late`: every repaint comes after the half
// second, so each one looks at the change token (the worst case).
void repaint_nothing_changed(benchmark::State& state, bool late) {
  Workstation& ws = open_board(static_cast<int>(state.range(0)));
  QWidget* viewport = ws.listing().view()->viewport();
  viewport->repaint();
  Calls calls;
  for (auto _ : state) {
    if (late) {
      state.PauseTiming();
      ws.clock.advance_ms(shell::ListingRows::kCheckIntervalMs);
      state.ResumeTiming();
    }
    calls.start();
    viewport->repaint();
    calls.stop();
  }
  calls.report(state);
}
void BM_RepaintNothingChanged(benchmark::State& state) { repaint_nothing_changed(state, false); }
void BM_RepaintNothingChangedAfterHalfASecond(benchmark::State& state) { repaint_nothing_changed(state, true); }

// INOUTUSR on the signed-on person: out with a comment, logged; checked in
// again outside the timing.
void BM_CheckOut(benchmark::State& state) {
  Workstation& ws = open_board(static_cast<int>(state.range(0)));
  Dialogs dialogs;
  status::CheckInOut cmd(ws.env, ws.listing(), dialogs, ws.boxes);
  ws.listing().logic().INOUTHME(ws.st.user.MUSERNAME);
  Calls calls;
  for (auto _ : state) {
    dialogs.choice = status::Choice::Out;
    calls.start();
    cmd.INOUTUSR();
    calls.stop();
    state.PauseTiming();
    check(ws.st.shell.CMYSTAT == "O", "checked out");
    dialogs.choice = status::Choice::In;
    cmd.INOUTUSR();
    state.ResumeTiming();
  }
  calls.report(state);
}

void BM_FullUpdate(benchmark::State& state) {
  Workstation& ws = open_board(static_cast<int>(state.range(0)));
  Calls calls;
  for (auto _ : state) {
    state.PauseTiming();
    ws.activate();  // the meter took the focus last time; the offscreen platform does not give it back
    ws.st.shell.NTICKS = 1;
    state.ResumeTiming();
    calls.start();
    ws.listing().logic().INOUTUPD();
    calls.stop();
    check(ws.st.shell.NTICKS == 0, "the update ran");
  }
  calls.report(state);
}

void BM_LiveCheckNothingChanged(benchmark::State& state) {
  Workstation& ws = open_board(static_cast<int>(state.range(0)));
  Calls calls;
  for (auto _ : state) {
    calls.start();
    benchmark::DoNotOptimize(ws.listing().logic().live_check());
    calls.stop();
  }
  calls.report(state);
}

// Another workstation changed a comment: the token, the rows read again, the
// view told.
void BM_LiveCheckAfterAChange(benchmark::State& state) {
  Workstation& ws = open_board(static_cast<int>(state.range(0)));
  store::Session other;
  check(other.use(ws.st.data_file(store::kUserFile), "OTHER"), "open USER.DB again");
  int n = 0;
  Calls calls;
  for (auto _ : state) {
    state.PauseTiming();
    other.go_to(3);
    check(other.rlock(), "lock");
    (void)other.put_c("COMMENTS", "Change " + std::to_string(++n));
    other.unlock();
    calls.start();
    state.ResumeTiming();
    check(ws.listing().logic().live_check(), "the change was seen");
    calls.stop();
  }
  calls.report(state);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("persons")->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OpenBoard)->Apply(sizes);
BENCHMARK(BM_RepaintNothingChanged)->Apply(sizes);
BENCHMARK(BM_RepaintNothingChangedAfterHalfASecond)->Apply(sizes);
BENCHMARK(BM_CheckOut)->Apply(sizes);
BENCHMARK(BM_FullUpdate)->Apply(sizes);
BENCHMARK(BM_LiveCheckNothingChanged)->Apply(sizes);
BENCHMARK(BM_LiveCheckAfterAChange)->Apply(sizes);

// Keeps each benchmark's figures (the median when repeated) for the table.
class TableReporter final : public benchmark::ConsoleReporter {
 public:
  struct Row {
    double cpu_ms = 0, calls = 0;
    std::string kinds;  // the calls by kind
  };
  std::map<std::string, Row> rows;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!single && r.aggregate_name != "median") continue;
      Row row{r.GetAdjustedCPUTime(), 0, {}};
      for (const char* kind : {"opens", "reads", "writes", "locks", "stats", "syncs", "names"}) {
        auto k = r.counters.find(kind);
        if (k == r.counters.end() || k->second.value < 0.05) continue;
        char part[32];
        std::snprintf(part, sizeof part, "%s%s %.1f", row.kinds.empty() ? "" : ", ", kind, k->second.value);
        row.kinds += part;
      }
      if (auto c = r.counters.find("calls"); c != r.counters.end()) row.calls = c->second.value;
      rows[r.run_name.str()] = row;
    }
  }

  void print_table() const {
    struct Line {
      const char* what;
      const char* bench;
      double goal_ms;  // at 2,000 persons; 0: none
    };
    const Line lines[] = {
        {"open the board", "BM_OpenBoard", 1000},
        {"repaint, nothing changed", "BM_RepaintNothingChanged", 1},
        {"  the same after half a second", "BM_RepaintNothingChangedAfterHalfASecond", 1},
        {"check-out", "BM_CheckOut", 100},
        {"full update", "BM_FullUpdate", 0},
        {"live check, nothing changed", "BM_LiveCheckNothingChanged", 1},
        {"live check after a change", "BM_LiveCheckAfterAChange", 0},
    };
    std::printf(
        "\nOn a file server at %.1f ms per file-system call (round trips = calls x %.1f ms; local = the\n"
        "CPU time measured here; the goals are for the round trips at 2,000 persons):\n\n",
        kMsPerCall, kMsPerCall);
    std::printf("%-31s %7s %7s %12s %9s %9s %14s  %s\n", "operation", "persons", "calls", "round trips", "local",
                "total", "goal", "calls by kind");
    for (const Line& l : lines)
      for (int persons : {200, 2000}) {
        auto it = rows.find(std::string(l.bench) + "/persons:" + std::to_string(persons));
        if (it == rows.end()) continue;
        const Row& r = it->second;
        const double trips = r.calls * kMsPerCall;
        std::string goal = "";
        if (persons == 2000 && l.goal_ms > 0)
          goal = (trips < l.goal_ms ? "< " : "MISSED < ") + std::to_string(static_cast<int>(l.goal_ms)) + " ms";
        std::printf("%-31s %7d %7.1f %9.2f ms %6.2f ms %6.2f ms %14s  %s\n", l.what, persons, r.calls, trips, r.cpu_ms,
                    r.cpu_ms + trips, goal.c_str(), r.kinds.c_str());
      }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.print_table();
  boards().clear();
  for (auto& [persons, dir] : offices()) fs::remove_all(dir);
  return 0;
}
