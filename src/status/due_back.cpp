/*
 * Compares an absence's due-back date and slot with its left date and slot, returning a message
 * when it is earlier.
 */
#include "status/due_back.h"

#include "util/text.h"

namespace tavlex::status {

std::string due_back_problem(const Absence& a, const util::SlotTable& MSHOW, util::DateFormat format) {
  if (a.date_left.empty() || a.date_back.empty()) return {};
  const int left = util::slot_of_text(util::trim(a.time_left), MSHOW);
  const int back = util::slot_of_text(util::trim(a.time_back), MSHOW);
  // For example, on the same date a left slot of 100 with a back slot of 100 passes, while a back
  // slot of 99 yields the message.
  if (a.date_back > a.date_left || (a.date_back == a.date_left && back >= left)) return {};
  return "Due back is earlier than the time left (" + util::date_to_text(a.date_left, format) + " " +
         util::trim(a.time_left) + "): choose a later due-back date or time.";
}

}  // namespace tavlex::status
