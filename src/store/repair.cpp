/*
 * Checks a table's orders and repairs them when they are out of step, then reports the result:
 * check_and_repair adds one line per file put right to a list, and tell_repairs shows that list in
 * one information box.
 */
#include "store/repair.h"

namespace tavlex::store {

Status check_and_repair(Session& db, CheckScope scope, std::vector<std::string>& done) {
  Session::OrderCheck check;
  // Records compares every record's keys, Ends only each order's ends and the count; a failed
  // check returns before any repair.
  Status checked = scope == CheckScope::Records ? db.check_orders(check) : db.check_log_orders(check);
  if (!checked) return checked;
  if (check.ok()) return {};
  Status repaired = db.repair_orders(done);
  if (repaired) return {};
  std::string found;
  for (const std::string& p : check.problems) found += (found.empty() ? "" : "; ") + p;
  // The repair's error code is kept, but its message lists what the check found, joined by "; ",
  // then why it stays.
  return make_error(repaired.error().code, found + ". Not repaired: " + repaired.error().message);
}

std::string repairs_text(const std::vector<std::string>& lines) {
  std::string text =
      "A change to the data files was interrupted (a workstation stopped or the disk failed) and "
      "left them out of step. The check found:";
  for (const std::string& line : lines) text += "\n" + line;
  return text;
}

void tell_repairs(const std::vector<std::string>& lines, util::MessageBoxes& boxes) {
  if (!lines.empty()) boxes.info(repairs_text(lines), kRepairTitle);
}

void tell_repairs(ProgramState& st, util::MessageBoxes& boxes) {
  tell_repairs(st.repairs, boxes);
  // Emptied once shown, so the same lines are never shown twice.
  st.repairs.clear();
}

}  // namespace tavlex::store
