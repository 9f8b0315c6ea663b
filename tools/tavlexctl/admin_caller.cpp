#include "admin_caller.h"

#include <cstdio>

#include "admin/rights.h"
#include "commands.h"

namespace tavlex::ctl {

std::unique_ptr<identity::Caller> admin_caller(const std::string& datadir) {
  auto caller = identity::Caller::identify(datadir);
  if (!caller) {
    fail(caller.error().message);
    return nullptr;
  }
  if (Status s = admin::load_caller_right((*caller)->env); !s) {
    fail(s.error().message);
    return nullptr;
  }
  return std::move(*caller);
}

}  // namespace tavlex::ctl
