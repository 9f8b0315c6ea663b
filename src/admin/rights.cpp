#include "admin/rights.h"

#include "identity/user.h"
#include "store/people.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::admin {

Status require_admin(const ProgramState& st) {
  if (st.MUSERADMN) return {};
  return make_error(ErrorCode::Denied, kNoAdminRight);
}

Status load_caller_right(Env& env) {
  store::Session& db = env.db;
  db.close_all();
  // Opened with its check: an order left out of step by an interrupted change
  // would otherwise make the board look empty, and open to anyone.
  if (Status s = store::open_people(env); !s) {
    const bool held = db.neterr();
    db.close_all();
    return make_error(held ? ErrorCode::InUse : s.error().code,
                      "File Access Error: " + std::string(store::kUserFile) + ": " + s.error().message);
  }
  db.go_top();
  if (db.eof()) {
    // No person at all: a new installation, open to whoever sets it up.
    db.close_all();
    env.st.MUSERADMN = true;
    return {};
  }
  const std::string name = util::upper(util::trim(env.st.MUSERNAME));
  const bool found = !name.empty() && db.seek(util::padr(name, identity::kNameWidth));
  if (!found) {
    db.close_all();
    env.st.MUSERADMN = false;
    return make_error(ErrorCode::Denied,
                      util::trim(env.st.MUSERNAME) + " has no record on this board. " + kNoAdminRight);
  }
  env.st.MUSERNAME = db.get_c("USERNAME");
  env.st.MUSERADMN = db.get_l("USERADMN");
  db.close_all();
  if (!env.st.MUSERADMN) return make_error(ErrorCode::Denied, kNoAdminRight);
  return {};
}

}  // namespace tavlex::admin
