// The small interfaces through which the core reaches the screen. The Qt layer
// implements them with real widgets; the tests use fakes.
#pragma once

#include <string>

namespace tavlex::util {

// Lets pending window messages be processed during long walks and waits.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void process_pending_events() = 0;
};

// A pump that does nothing, for tools and tests that have no windows.
class NullEventPump final : public EventPump {
 public:
  void process_pending_events() override {}
};

// Message boxes. A stop box has the stop icon, one button and the title
// "Stop!" unless another is given; a yes/no box has the question icon and the
// title "Please, select" unless another is given.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual void stop(const std::string& text, const std::string& title = "Stop!") = 0;
  virtual bool yes_no(const std::string& text, const std::string& title = "Please, select") = 0;
  virtual void info(const std::string& text, const std::string& title) = 0;
  // A yes/no box for a step that is hard to undo, with the warning icon; it
  // asks as yes_no does where there is no such icon.
  virtual bool warn_yes_no(const std::string& text, const std::string& title) { return yes_no(text, title); }
};

}  // namespace tavlex::util
