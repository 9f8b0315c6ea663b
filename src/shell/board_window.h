// The board's window as the listing's procedures see it: whether it is the
// active one, the keyboard's Ctrl, the pointer, the listing's title and the
// message bar.
#pragma once

#include <string>

namespace tavlex::shell {

class BoardWindow {
 public:
  virtual ~BoardWindow() = default;
  virtual bool main_window_active() = 0;  // the active window is HMAINWND
  virtual bool ctrl_held() = 0;
  virtual void wait_pointer(bool wait) = 0;
  virtual void set_title(const std::string& title) = 0;
  // One line for the person, in the message bar.
  virtual void tell(const std::string& text) = 0;
};

}  // namespace tavlex::shell
