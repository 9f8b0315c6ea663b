// What the commands that work beside the listing need of it. The board's
// listing window implements both interfaces; the tests use fakes.
#pragma once

namespace tavlex::status {

// The listing's timer, its search field and the keyboard focus: what every
// command run beside the listing pauses, clears and gives back.
class ListingControls {
 public:
  virtual ~ListingControls() = default;

  // INOUTTMR: true starts the timer OTIMER, false stops it; nothing when there is none.
  virtual void INOUTTMR(bool run) = 0;
  virtual void redraw_seek() = 0;  // the search field shows CSEEK again
  virtual void focus() = 0;        // keyboard focus to the listing
};

// What the status commands need besides of the listing they change:
// re-stabilising and the status icon.
class ListingPort : public ListingControls {
 public:
  // Re-stabilise: read the rows again, bring the current record into view,
  // highlight it and redraw.
  virtual void restabilise() = 0;
  virtual void status_icon_update() = 0;  // the status icon from CMYSTAT
};

}  // namespace tavlex::status
