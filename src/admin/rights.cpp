#include "admin/rights.h"

#include "store/people.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::admin {

Status require_admin(const ProgramState& st) {
  if (st.user.MUSERADMN) return {};
  return make_error(ErrorCode::Denied, kNoAdminRight);
}

Status load_caller_right(Env& env) {
  store::Session& db = env.db;
  db.close_all();
  // Read from the table itself: an index that is damaged, emptied or out of
  // step never makes the board look empty (and so open to anyone), and a
  // damaged index does not keep the administrator from the rebuild.
  const std::string name = util::upper(util::trim(env.st.user.MUSERNAME));
  auto found = store::look_up_person(env, name.empty() ? std::string() : store::person_key(name));
  db.close_all();
  if (!found) {
    const bool held = found.error().code == ErrorCode::InUse;
    return make_error(held ? ErrorCode::InUse : found.error().code,
                      "File Access Error: " + std::string(store::kUserFile) + ": " + found.error().message);
  }
  if (!found->anyone) {
    // No person at all: a new installation, open to whoever sets it up.
    env.st.user.MUSERADMN = true;
    return {};
  }
  if (!found->found) {
    env.st.user.MUSERADMN = false;
    return make_error(ErrorCode::Denied,
                      util::trim(env.st.user.MUSERNAME) + " has no record on this board. " + kNoAdminRight);
  }
  env.st.user.MUSERNAME = found->name;
  env.st.user.MUSERADMN = found->admin;
  if (!env.st.user.MUSERADMN) return make_error(ErrorCode::Denied, kNoAdminRight);
  return {};
}

}  // namespace tavlex::admin
