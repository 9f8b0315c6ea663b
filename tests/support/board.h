// A fresh board in a temporary directory, with the fakes a core procedure needs.
#pragma once

#include <string>
#include <vector>

#include "store/env.h"
#include "store/session.h"
#include "support/fake_boxes.h"
#include "support/fake_clock.h"
#include "support/tempdir.h"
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

struct Board {
  TempDir dir;
  ProgramState st;
  store::Session db;
  util::FakeClock clock;
  FakeEventPump pump;
  Env env{st, db, clock, pump};

  // Creates the four tables with their index files (unless `create` is false).
  explicit Board(bool create = true);
  std::string path(const std::string& file) const { return st.data_file(file); }

  // Opens USER.DB shared in work area 1 with both orders, as the listing does.
  void open_users();
  // Appends a person with the new-record values and the given name and status;
  // leaves the record current and unlocked.
  void add_person(const std::string& name, const std::string& status = "I");
};

}  // namespace tavlex::test

namespace tavlex::test {

// Creates the four tables and their index files in `dir` as the database
// check does, then sets the system record's clock and, when given, its name.
void make_board_tables(const std::string& dir, const std::string& clock = "12", const std::string& name = "");

// Makes the tools sign on as `user` through a KESTRIN.INI in `windir`, with no
// network shell (sets TAVLEX_NETWORK and TAVLEX_WINDIR for child processes).
void sign_on_tools_as(const std::string& windir, const std::string& user);

}  // namespace tavlex::test
