#include "store/settings.h"

#include "util/convert.h"
#include "util/date.h"

namespace tavlex::store {

void SYS_INIT(ProgramState& st) {
  st.date_format = util::date_format_from_code(st.MSYSTDATE);
  st.MSHOW = util::build_slot_table(st.MSYSTTIME);
}

}  // namespace tavlex::store
