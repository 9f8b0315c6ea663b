/*
 * Counts each call, then lets Qt process the events waiting in the queue.
 */
#include "util/gui/event_pump.h"

#include <QCoreApplication>

namespace tavlex::gui {

void QtEventPump::process_pending_events() {
  ++calls_;
  QCoreApplication::processEvents();
}

}  // namespace tavlex::gui
