// What every verb of tavlexctl works with: the program state for a data
// directory, a table engine session, the system clock and no event pump.
#pragma once

#include <cstdio>
#include <string>

#include "store/env.h"
#include "store/session.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

namespace tavlex::ctl {

// Message boxes for a tool without a window: a stop box goes to standard
// error, a question gets the fixed `answer`; with `echo` questions go to
// standard error too and information to standard output.
class StderrBoxes final : public util::MessageBoxes {
 public:
  explicit StderrBoxes(bool answer = false, bool echo = false) : answer_(answer), echo_(echo) {}
  void stop(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "tavlexctl: %s\n", text.c_str());
  }
  bool yes_no(const std::string& text, const std::string&) override {
    if (echo_) std::fprintf(stderr, "tavlexctl: %s\n", text.c_str());
    return answer_;
  }
  void info(const std::string& text, const std::string&) override {
    if (echo_) std::printf("%s\n", text.c_str());
  }

 private:
  bool answer_;
  bool echo_;
};

// Prints what the checks of the tables repaired, one "tavlexctl: LINE" each on
// standard error, and empties the list.
inline void tell_repairs(ProgramState& st) {
  for (const std::string& line : st.repairs) std::fprintf(stderr, "tavlexctl: %s\n", line.c_str());
  st.repairs.clear();
}

// A verb's exit code once its work is done: the repairs told, and a failure
// when a log entry of the run could not be written, since the change would
// then stand without its record in the log.
inline int conclude(ProgramState& st, int code) {
  tell_repairs(st);
  if (st.log_failure.empty()) return code;
  std::fprintf(stderr, "tavlexctl: a log entry could not be written: %s\n", st.log_failure.c_str());
  st.log_failure.clear();
  return code == 0 ? 1 : code;
}

struct CtlEnv {
  ProgramState st;
  store::Session db;
  util::SystemClock clock;
  util::NullEventPump pump;
  Env env{st, db, clock, pump};

  explicit CtlEnv(const std::string& datadir) {
    st.MDATAPATH = datadir;
    db.set_deleted(true);
  }
  ~CtlEnv() { tell_repairs(st); }
};

}  // namespace tavlex::ctl
