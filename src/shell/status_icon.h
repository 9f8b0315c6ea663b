// The status icon: one picture of the signed-on person's own status, shown as
// the main window's icon and in the button-bar strip. "LOGO" stands in until
// the status is known; then "LOGO_I" (in), "LOGO_O" (out) or "LOGO_U"
// (unavailable).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavlex::shell {

// The icon for a status letter; none for anything but "I", "O" or "U".
std::optional<std::string> status_icon_name(const std::string& status);

class StatusIcon {
 public:
  const std::string& name() const { return name_; }

  // The status icon update: from CMYSTAT load the matching picture and hand it
  // to the main window (when one listens). Any other letter leaves the picture
  // unchanged.
  void update(const std::string& cmystat);

  // The main window listens from the moment it exists.
  void on_change(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

 private:
  std::string name_ = "LOGO";
  std::function<void(const std::string&)> listener_;
};

}  // namespace tavlex::shell
