#include "store/settings.h"

#include "store/records.h"
#include "store/tables.h"
#include "util/convert.h"
#include "util/date.h"
#include "util/text.h"

namespace tavlex::store {

Status SYS_CHEK(Env& env, util::MessageBoxes& boxes) {
  Session& db = env.db;
  if (!db.use(env.st.data_file(kSystFile), kSystAlias, OpenMode::Shared)) {
    boxes.stop("File Access Error: SYST.DB");
    return make_error(db.neterr() ? ErrorCode::InUse : db.last_error().code, "File Access Error: SYST.DB");
  }
  db.go_top();
  if (db.eof() && db.lastrec() != 0) {
    // The record is there but could not be read: blank settings would
    // silently switch the logs and every right off.
    const Error e = make_error(db.last_error().code, "File Access Error: SYST.DB: " + db.last_error().message);
    db.close();
    boxes.stop("File Access Error: SYST.DB");
    return e;
  }
  ProgramState& st = env.st;
  load_settings(read_system(db), st.settings);
  db.close();
  return {};
}

void SYS_INIT(ProgramState& st) {
  st.date_format = util::date_format_from_code(st.settings.MSYSTDATE);
  st.MSHOW = util::build_slot_table(st.settings.MSYSTTIME);
}

}  // namespace tavlex::store
