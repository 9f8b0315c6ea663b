// What every helper program builds before it plays a workstation: the
// program's state on a data directory, the engine (deleted records hidden as
// the program sets it), the system clock and an event pump; and message boxes
// that print what they show.
#pragma once

#include <cstdio>
#include <string>

#include "store/env.h"
#include "store/session.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

namespace tavlex::test {

struct Workstation {
  // With `pump`, waits go through it; otherwise they pump nothing.
  explicit Workstation(const std::string& data_dir, util::EventPump* pump = nullptr)
      : env{st, db, clock, pump ? *pump : no_pump} {
    st.MDATAPATH = data_dir;
    db.set_deleted(true);
  }
  Workstation(const Workstation&) = delete;
  Workstation& operator=(const Workstation&) = delete;

  ProgramState st;
  store::Session db;
  util::SystemClock clock;
  util::NullEventPump no_pump;
  Env env;
};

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
