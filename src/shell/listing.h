// The in-out listing's life as the main window's commands see it: the
// document window with the browse, the search field and the one-minute timer
// built, its column widths kept, closed. Its timer, search field and focus
// come through status::ListingControls.
#pragma once

namespace tavlex::shell {

class Listing {
 public:
  virtual ~Listing() = default;
  // INOUTLST: opens USER.DB in work area 1 and builds the listing window, the
  // search field and the timer; true runs a full update once it is shown.
  virtual void INOUTLST(bool update) = 0;
  // GET_COLS: the current column widths into MUSERCOL1 to MUSERCOL6.
  virtual void GET_COLS() = 0;
  virtual void discard_timer() = 0;  // stop the timer and discard it
  virtual void close() = 0;          // close the browse and the listing window
};

}  // namespace tavlex::shell
