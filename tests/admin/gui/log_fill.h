// Writes a log of many entries at once: the records appended to the table
// opened exclusively, then its index built, as a long-running board would
// have left it. Entry n reads "Entry n".
#pragma once

#include <string>

#include "store/session.h"
#include "store/tables.h"
#include "util/date.h"

namespace tavlex::test {

inline bool fill_activity_log(const std::string& table, const std::string& index, int entries) {
  store::Session s;
  if (!s.use(table, "DACTY", store::OpenMode::Exclusive)) return false;
  const util::Date day = util::Date::from_ymd(2026, 12, 12);
  for (int i = 1; i <= entries; ++i) {
    if (!s.append_blank()) return false;
    (void)s.put_c("USERNAME", "JANE SMITH");
    (void)s.put_c("SYSTTYPE", "WIN");
    (void)s.put_d("ACTYDATE", day);
    (void)s.put_c("ACTYTIME", "14:05");
    (void)s.put_c("ACTYNAME", "Entry " + std::to_string(i));
    (void)s.put_c("COMMENTS", "At lunch");
  }
  s.unlock();
  return s.index_on("-RecNo()", index).ok();
}

}  // namespace tavlex::test
