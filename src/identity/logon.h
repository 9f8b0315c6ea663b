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
};

}  // namespace tavlex::identity
