// The log-on dialog as the core sees it: one call, the name field's starting
// text in, the typed text out (none when the dialog was not accepted).
#pragma once

#include <optional>
#include <string>

namespace tavlex::identity {

class LogonPort {
 public:
  virtual ~LogonPort() = default;
  // Shows "Tavlex Logon" with `slot` in its "User Name:" field. Returns the
  // field's text when "&Ok" was pressed; none when the dialog was closed any
  // other way.
  virtual std::optional<std::string> ask_user_name(const std::string& slot) = 0;
  // After ask_user_name: the person chose Cancel (or Escape, or the close
  // box), and the program ends without a message.
  virtual bool cancelled() const { return false; }
  // After ask_user_name: the person asked for the name to be kept in the
  // workstation's initialisation file, so that the dialog is not shown again.
  virtual bool remember() const { return false; }
};

}  // namespace tavlex::identity
