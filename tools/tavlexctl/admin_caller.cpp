#include "admin_caller.h"

#include <cstdio>

#include "admin/rights.h"
#include "admin/users.h"
#include "commands.h"
#include "env.h"

namespace tavlex::ctl {

std::unique_ptr<identity::Caller> admin_caller(const std::string& datadir) {
  auto caller = identity::Caller::identify(datadir);
  if (!caller) {
    fail(caller.error().message);
    return nullptr;
  }
  const Status s = admin::load_caller_right((*caller)->env);
  tell_repairs((*caller)->st);
  if (!s) {
    fail(s.error().message);
    return nullptr;
  }
  return std::move(*caller);
}

std::unique_ptr<identity::Caller> people_admin(const std::string& datadir) {
  auto caller = identity::Caller::identify(datadir);
  if (!caller) {
    fail(caller.error().message);
    return nullptr;
  }
  Env& env = (*caller)->env;
  const Status allowed = admin::caller_may_administer(env, (*caller)->name);
  tell_repairs(env.st);
  if (!allowed) {
    fail(allowed.error().message);
    return nullptr;
  }
  env.st.MUSERADMN = true;
  return std::move(*caller);
}

}  // namespace tavlex::ctl
