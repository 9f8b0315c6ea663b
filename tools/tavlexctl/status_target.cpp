#include "status_target.h"

#include <cstdio>
#include <iostream>

#include "commands.h"
#include "env.h"
#include "status/absence.h"
#include "store/logs.h"
#include "store/people.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::ctl {

std::string name_from_words(const std::vector<std::string>& words) {
  std::string name;
  for (const std::string& w : words) name += (name.empty() ? "" : " ") + w;
  return util::upper(util::trim(name));
}

std::optional<StatusTarget> find_status_target(const std::string& datadir, const std::string& name,
                                               const std::optional<std::string>& code, int& exit_code) {
  exit_code = kFailure;
  auto caller = identity::Caller::identify(datadir);
  if (!caller) {
    fail(caller.error().message);
    return std::nullopt;
  }
  StatusTarget t{std::move(*caller), {}};
  ProgramState& st = t.caller->st;
  store::Session& db = t.caller->db;
  db.select(1);
  const Status opened = store::open_people(t.caller->env);
  tell_repairs(st);
  if (!opened) {
    fail("File Access Error: USER.DB: " + opened.error().message);
    return std::nullopt;
  }
  db.set_order(1);
  // A table another workstation holds past the lock wait is said so, at once.
  const auto held = [&] {
    if (db.last_error().code != ErrorCode::Locked) return false;
    fail("File Access Error: USER.DB (" + db.last_error().message + ")");
    return true;
  };
  // Alter rights come from the caller's record; a caller without one has none.
  const bool caller_found = db.seek(store::person_key(t.caller->name));
  if (!caller_found && held()) return std::nullopt;
  st.user.MUSERALTA = caller_found && store::read_person(db).alta;
  if (name.empty() || !db.seek(store::person_key(name))) {
    if (!held()) fail("no person named '" + name + "'");
    return std::nullopt;
  }
  const store::Person person = store::read_person(db);
  t.name = util::trim(person.name);
  const std::string& stored = person.code;
  if (status::needs_code(st, t.name, stored)) {
    std::optional<std::string> typed = code;
    // "--code -" reads the code from standard input, where no other user of
    // the machine can see it (a command line is visible to all).
    if (typed && *typed == "-") {
      typed = std::string();
      std::getline(std::cin, *typed);
      if (!typed->empty() && typed->back() == '\r') typed->pop_back();
    }
    if (!typed) {
      fail(t.name + " has a private code: give it with --code");
      return std::nullopt;
    }
    if (!status::code_matches(*typed, stored)) {
      fail("wrong code for " + t.name);
      return std::nullopt;
    }
  }
  exit_code = kOk;
  return t;
}

int finish_status_change(StatusTarget& target, const Status& s, const std::string& done) {
  Env& env = target.caller->env;
  if (!s) {
    // A table that can only be read here takes no error entry either.
    if (s.error().code != ErrorCode::Denied) store::LOGERRS(env, "Record Access Error: USER.DB");
    env.db.close_all();
    const std::string why = s.error().message;
    fail(s.error().code == ErrorCode::Locked ? why : target.name + ": " + why);
    return conclude(env.st, kFailure);
  }
  env.db.close_all();
  std::printf("%s\n", util::printable(done).c_str());
  return conclude(env.st, kOk);
}

}  // namespace tavlex::ctl
