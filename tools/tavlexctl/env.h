// What every verb of tavlexctl works with: the program state for a data
// directory, a table engine session, the system clock and no event pump.
#pragma once

#include <string>

#include "store/env.h"
#include "store/session.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

namespace tavlex::ctl {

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
};

}  // namespace tavlex::ctl
