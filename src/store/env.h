// What a procedure of the core works with: the program-wide variables, the
// table engine, the clock and the event pump. Higher layers pass their own
// ports beside it.
#pragma once

#include "store/session.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

namespace tavlex {

struct Env {
  ProgramState& st;
  store::Session& db;
  util::Clock& clock;
  util::EventPump& pump;
};

}  // namespace tavlex
