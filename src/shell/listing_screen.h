// The listing's window side as the listing procedures see it: the document
// window with its browse, the search field, the timer, the pointer and the
// three dialogs "UPDATE", "INOUTFND" and "USERSET". The Qt layer implements
// it; the tests use a fake.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "status/listing_port.h"

namespace tavlex::shell {

// The values of the dialog "USERSET", as its controls hold them.
struct Preferences {
  std::string fore;     // 101: colour name
  std::string back;     // 102: colour name
  std::string font;     // 103: "Arial" or "Times"
  std::string size;     // 104: "8" ... "16"
  std::string style;    // 105: "Regular", "Bold" or "Italic"
  std::string comment;  // 201
  std::string contact;  // 202
  std::string code;     // 203: the private code, never shown or logged
};

// The timer, the search field, the focus, re-stabilising and the status icon
// come from the status commands' port.
class ListingScreen : public status::ListingPort {
 public:
  // The rows were read again (another workstation changed the table): show
  // them, the highlight staying on the record the table is positioned on.
  virtual void show_rows() = 0;
  // One line for the person, in the message bar.
  virtual void tell(const std::string& text) = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual bool main_window_active() = 0;  // the active window is HMAINWND
  virtual void wait_pointer(bool wait) = 0;
  virtual bool ctrl_held() = 0;
  virtual void apply_look() = 0;                 // OMAINFNT and MFORE on MBACK to the listing
  virtual std::vector<int> column_widths() = 0;  // the six current widths, in column order

  // "UPDATE": shown centred and not modal with the button bar disabled.
  virtual void meter_open() = 0;
  virtual void meter_set(int percent) = 0;
  virtual void meter_close() = 0;  // closes it and enables the bar again
  // "INOUTFND": the name typed, none when the dialog was not accepted.
  virtual std::optional<std::string> find_name() = 0;
  // "USERSET": the values accepted, none when cancelled.
  virtual std::optional<Preferences> preferences(const Preferences& initial) = 0;
};

}  // namespace tavlex::shell
