// Lets the window system process pending events during long walks and waits.
#pragma once

#include "util/ports.h"

namespace tavlex::gui {

class QtEventPump final : public util::EventPump {
 public:
  void process_pending_events() override;
  int calls() const { return calls_; }

 private:
  int calls_ = 0;
};

}  // namespace tavlex::gui
