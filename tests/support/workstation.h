// One workstation on a data directory: the program's state with its paths,
// the engine (deleted records hidden, as the program sets it), a clock, an
// event pump and the Env over them. The tests use it on the fake clock; the
// helper programs, which play other workstations in real time, on the system
// clock. Header-only, so that the helper programs and the Qt tests can use it
// without the test-support library.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "store/env.h"
#include "store/session.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

namespace tavlex::test {

// Counts the calls and can run a hook on each.
class FakeEventPump final : public util::EventPump {
 public:
  void process_pending_events() override {
    ++calls;
    if (hook) hook();
  }
  int calls = 0;
  std::function<void()> hook;
};

template <class ClockT, class PumpT>
struct WorkstationOf {
  explicit WorkstationOf(const std::string& data_dir) {
    st.MDATAPATH = data_dir;
    db.set_deleted(true);
  }
  WorkstationOf(const WorkstationOf&) = delete;
  WorkstationOf& operator=(const WorkstationOf&) = delete;

  // A file of the data directory.
  std::string path(const std::string& file) const { return st.data_file(file); }

  ProgramState st;
  store::Session db;
  ClockT clock;
  PumpT pump;
  Env env{st, db, clock, pump};
};

// What a helper program plays: real time, no windows to keep alive.
using Workstation = WorkstationOf<util::SystemClock, util::NullEventPump>;

// Prints every box as "box: TEXT" on `out`; yes/no boxes answer no.
class PrintedBoxes final : public util::MessageBoxes {
 public:
  explicit PrintedBoxes(std::FILE* out) : out_(out) {}
  void stop(const std::string& text, const std::string&) override { print(text); }
  bool yes_no(const std::string& text, const std::string&) override {
    print(text);
    return false;
  }
  void info(const std::string& text, const std::string&) override { print(text); }

 private:
  void print(const std::string& text) { std::fprintf(out_, "box: %s\n", text.c_str()); }
  std::FILE* out_;
};

}  // namespace tavlex::test
