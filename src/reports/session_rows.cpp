/*
 * Saves a SessionRows position as a record number, with 0 standing for past the end, and restores
 * that case by skipping one past the bottom record.
 */
#include "reports/session_report.h"

namespace tavlex::reports {

std::uint32_t SessionRows::position() { return db_.eof() ? 0 : db_.recno(); }

void SessionRows::restore(std::uint32_t position) {
  if (position != 0) {
    db_.go_to(position);
    return;
  }
  db_.go_bottom();
  db_.skip(1);
}

}  // namespace tavlex::reports
