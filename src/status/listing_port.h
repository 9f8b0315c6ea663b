// What the status commands need of the listing they change: its timer, its
// search field, the keyboard focus, re-stabilising and the status icon. The
// board's listing window implements it (shell::ListingScreen); the tests use
// a fake.
#pragma once

namespace tavlex::status {

class ListingPort {
 public:
  virtual ~ListingPort() = default;

  virtual void run_timer(bool run) = 0;  // start or stop OTIMER; nothing when there is none
  virtual void redraw_seek() = 0;        // the search field shows CSEEK again
  virtual void focus() = 0;              // keyboard focus to the listing
  // Re-stabilise: read the rows again, bring the current record into view,
  // highlight it and redraw.
  virtual void restabilise() = 0;
  virtual void status_icon_update() = 0;  // the status icon from CMYSTAT
};

}  // namespace tavlex::status
