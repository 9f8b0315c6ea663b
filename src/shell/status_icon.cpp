/*
 * Maps a status letter to its icon name and keeps the current name, telling the listener only when
 * the letter is recognised.
 */
#include "shell/status_icon.h"

namespace tavlex::shell {

std::optional<std::string> status_icon_name(const std::string& status) {
  if (status == "I") return "LOGO_I";
  if (status == "O") return "LOGO_O";
  if (status == "U") return "LOGO_U";
  return std::nullopt;
}

void StatusIcon::update(const std::string& cmystat) {
  auto name = status_icon_name(cmystat);
  if (!name) return;
  name_ = *name;
  if (listener_) listener_(name_);
}

}  // namespace tavlex::shell
