/*
 * Both functions identify the caller from the data directory and load what decides their rights.
 * On any failure they print the reason through fail() and return null. tell_repairs is called
 * after the loads, so repairs are reported even when the caller is refused.
 */
#include "admin_caller.h"

#include <cstdio>

#include "admin/people.h"
#include "admin/rights.h"
#include "admin/users.h"
#include "commands.h"
#include "env.h"
#include "store/logs.h"
#include "store/people.h"
#include "util/text.h"

namespace tavlex::ctl {

std::unique_ptr<identity::Caller> admin_caller(const std::string& datadir) {
  auto caller = identity::Caller::identify(datadir);
  if (!caller) {
    fail(caller.error().message);
    return nullptr;
  }
  const Status s = admin::load_caller_right((*caller)->env);
  // Repairs are told before `s` is checked, so they are reported even when loading the right
  // failed.
  tell_repairs((*caller)->st);
  if (!s) {
    fail(s.error().message);
    return nullptr;
  }
  return std::move(*caller);
}

std::unique_ptr<identity::Caller> people_admin(const std::string& datadir, bool adds, bool* made_first) {
  // Cleared first, so every early return leaves it false.
  if (made_first) *made_first = false;
  auto caller = identity::Caller::identify(datadir);
  if (!caller) {
    fail(caller.error().message);
    return nullptr;
  }
  Env& env = (*caller)->env;
  if (adds) {
    const Result<bool> made = admin::make_first_administrator(env, (*caller)->name);
    if (!made) {
      fail(made.error().message);
      return nullptr;
    }
    if (*made) {
      std::fprintf(stderr, "tavlexctl: %s is the first person on this board and has been added as its administrator\n",
                   util::printable((*caller)->name).c_str());
      // Adding the first person is written to the activity log under the person's key.
      store::LOGACTY(env, "Added User " + store::person_key((*caller)->name));
    }
    if (made_first) *made_first = *made;
  }
  const Status allowed = admin::caller_may_administer(env, (*caller)->name);
  tell_repairs(env.st);
  if (!allowed) {
    fail(allowed.error().message);
    return nullptr;
  }
  // Set only after the check passes, so the verbs that follow act as an administrator.
  env.st.user.MUSERADMN = true;
  return std::move(*caller);
}

}  // namespace tavlex::ctl
