#include "admin/rights.h"

#include "identity/user.h"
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
  if (!db.use(env.st.data_file(store::kUserFile), store::kUserAlias, store::OpenMode::Shared))
    return make_error(db.neterr() ? ErrorCode::InUse : db.last_error().code,
                      "File Access Error: " + std::string(store::kUserFile));
  if (Status s = db.ord_list_add(env.st.data_file(store::kUserN1File)); !s) {
    db.close_all();
    return s;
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
