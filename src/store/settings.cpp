#include "store/settings.h"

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
  st.MSYSTNAME = db.get_c("SYSTNAME");
  if (db.field_pos("SYSTWIN3") > 0) st.MSYSTWIN3 = db.get_c("SYSTWIN3");
  st.MSYSTOPEN = db.get_l("SYSTOPEN");
  st.MSYSTACTY = db.get_l("SYSTACTY");
  st.MSYSTERRS = db.get_l("SYSTERRS");
  st.MSYSTDATE = db.get_c("SYSTDATE");
  st.MSYSTTIME = db.get_c("SYSTTIME");
  st.MSYSTBUFF = db.get_l("SYSTBUFF");
  st.MSYSTUMTR = db.get_l("SYSTUMTR");
  st.MSYSTADMN = db.get_l("SYSTADMN");
  st.MSYSTALTA = db.get_l("SYSTALTA");
  st.MSYSTDATA = static_cast<int>(db.get_n("SYSTDATA"));
  st.MSYSTINCR = db.get_n("SYSTINCR");
  st.MSYSTAUTO = db.get_l("SYSTAUTO");
  st.MSYSTHOME = db.get_l("SYSTHOME");
  st.MSYSTFULL = db.get_l("SYSTFULL");
  db.close();
  return {};
}

void SYS_INIT(ProgramState& st) {
  st.date_format = util::date_format_from_code(st.MSYSTDATE);
  st.MSHOW = util::build_slot_table(st.MSYSTTIME);
}

}  // namespace tavlex::store
