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
  st.settings.MSYSTNAME = db.get_c("SYSTNAME");
  if (db.field_pos("SYSTWIN3") > 0) st.settings.MSYSTWIN3 = db.get_c("SYSTWIN3");
  st.settings.MSYSTOPEN = db.get_l("SYSTOPEN");
  st.settings.MSYSTACTY = db.get_l("SYSTACTY");
  st.settings.MSYSTERRS = db.get_l("SYSTERRS");
  st.settings.MSYSTDATE = db.get_c("SYSTDATE");
  st.settings.MSYSTTIME = db.get_c("SYSTTIME");
  st.settings.MSYSTBUFF = db.get_l("SYSTBUFF");
  st.settings.MSYSTUMTR = db.get_l("SYSTUMTR");
  st.settings.MSYSTADMN = db.get_l("SYSTADMN");
  st.settings.MSYSTALTA = db.get_l("SYSTALTA");
  st.settings.MSYSTDATA = static_cast<int>(db.get_n("SYSTDATA"));
  st.settings.MSYSTINCR = db.get_n("SYSTINCR");
  st.settings.MSYSTAUTO = db.get_l("SYSTAUTO");
  st.settings.MSYSTHOME = db.get_l("SYSTHOME");
  st.settings.MSYSTFULL = db.get_l("SYSTFULL");
  db.close();
  return {};
}

void SYS_INIT(ProgramState& st) {
  st.date_format = util::date_format_from_code(st.settings.MSYSTDATE);
  st.MSHOW = util::build_slot_table(st.settings.MSYSTTIME);
}

}  // namespace tavlex::store
