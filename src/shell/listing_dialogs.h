// What the listing's procedures ask the person: a name to find (the dialog
// "INOUTFND") and their display preferences (the dialog "USERSET").
#pragma once

#include <optional>
#include <string>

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

class ListingDialogs {
 public:
  virtual ~ListingDialogs() = default;
  // "INOUTFND": the name typed, none when the dialog was not accepted.
  virtual std::optional<std::string> find_name() = 0;
  // "USERSET": the values accepted, none when cancelled.
  virtual std::optional<Preferences> preferences(const Preferences& initial) = 0;
};

}  // namespace tavlex::shell
