// Another workstation that rebuilds the person table's first index (pack,
// then index) and stops for good at a given point, to be killed there:
//   rebuild_worker DATADIR STOP_AT
// The pack and the indexing let events run once per record; at event number
// STOP_AT the worker prints "reached" and waits to be killed. When the run
// ends first it prints "done".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin/rebuild.h"
#include "store/env.h"
#include "store/session.h"
#include "support/workstation.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

using namespace tavlex;

namespace {

// Stops for good at the `at`-th wait (0: never).
class StopAt final : public util::EventPump {
 public:
  void process_pending_events() override {
    if (++calls_ == at) {
      std::printf("reached\n");
      std::fflush(stdout);
      for (;;) ::pause();
    }
  }
  long at = 0;

 private:
  long calls_ = 0;
};

class NoScreen final : public admin::RebuildScreen {
 public:
  bool confirm() override { return true; }
  void open_progress() override {}
  void set_total(int, std::uint32_t) override {}
  void set_value(int, std::uint32_t) override {}
  void close_progress() override {}
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rebuild_worker DATADIR STOP_AT\n");
    return 2;
  }
  test::WorkstationOf<util::SystemClock, StopAt> ws(argv[1]);
  ws.pump.at = std::atol(argv[2]);
  Env& env = ws.env;
  NoScreen screen;
  const bool ok = admin::BLD_INDEX1(env, screen);
  std::printf(ok ? "done\n" : "skipped\n");
  return ok ? 0 : 1;
}
