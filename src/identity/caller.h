// What a command-line verb works with once it knows who is calling: the
// installation's settings, a table session and the caller's name, found the
// way the board finds the signed-on person at start-up but without the
// log-on dialog.
#pragma once

#include <memory>
#include <string>

#include "netware/shell.h"
#include "store/env.h"
#include "util/result.h"

namespace tavlex::identity {

struct Caller {
  ProgramState st;
  store::Session db;
  util::SystemClock clock;
  util::NullEventPump pump;
  Env env{st, db, clock, pump};
  std::unique_ptr<netware::Transport> transport;
  std::unique_ptr<netware::Shell> shell;
  std::string name;  // upper case, trimmed, at most 64 characters

  // Reads the settings of `datadir` (SYST.DB) and identifies the caller
  // through the network shell of this process and the workstation's
  // "KESTRIN.INI". MUSERNAME is set as a sign-on would set it. Fails with
  // "Invalid login!" when no source gives a name, or with the settings error.
  static Result<std::unique_ptr<Caller>> identify(const std::string& datadir);
};

}  // namespace tavlex::identity
