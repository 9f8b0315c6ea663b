// Runs the data upgrade on a data directory as a workstation's start-up does
// (the answer is "convert"), and can stop dead on the way, as a power loss or
// kill -9 would:
//
//   upgrade_worker DIR                          converts (or resumes) to the end
//   upgrade_worker DIR --kill-at "USER.DB copied"
//                                               SIGKILL at a named step
//   upgrade_worker DIR --kill-after USER.DB:2   SIGKILL after 2 records of USER.DB
//
// Prints every message box as "box: TEXT". Exit codes: 0 done, 1 failure,
// 2 wrong usage; killed: 128 + 9.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/session.h"
#include "store/upgrade.h"
#include "support/workstation.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

using namespace tavlex;

namespace {

class Convert final : public store::VersionDialog, public store::VersionMeters {
 public:
  bool run(const std::function<void(store::VersionMeters&)>& convert) override {
    convert(*this);
    return true;
  }
  void disable_buttons() override {}
  void set_meter(int, int) override {}
};

[[noreturn]] void die() {
  std::fflush(stdout);
  std::raise(SIGKILL);
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: upgrade_worker DIR [--kill-at STEP | --kill-after TABLE:N]\n");
    return 2;
  }
  test::Workstation ws(argv[1]);
  Env& env = ws.env;

  store::UpgradeHooks hooks;
  if (argc == 4) {
    const std::string option = argv[2], value = argv[3];
    if (option == "--kill-at") {
      hooks.at_step = [value](const std::string& step) {
        if (step == value) die();
      };
    } else if (option == "--kill-after") {
      const auto colon = value.find(':');
      if (colon == std::string::npos) return 2;
      const std::string table = value.substr(0, colon);
      const unsigned long n = std::strtoul(value.c_str() + colon + 1, nullptr, 10);
      hooks.after_record = [table, n](const std::string& t, std::uint32_t copied) {
        if (t == table && copied == n) die();
      };
    } else {
      return 2;
    }
  }
  test::PrintedBoxes boxes(stdout);
  Convert dialog;
  if (!store::recover_left_save(env, boxes)) return 1;
  return store::VER_CHEK(env, dialog, boxes, hooks).ok() ? 0 : 1;
}
