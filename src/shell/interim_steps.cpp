/*
 * Start-up steps: system settings go to the store's SYS_INIT, and the user name comes from the
 * USER environment variable.
 */
#include "shell/interim_steps.h"

#include <cstdlib>

#include "store/settings.h"
#include "util/text.h"

namespace tavlex::shell {

void InterimSteps::SYS_INIT() { store::SYS_INIT(st_); }

Status InterimSteps::GET_USER() {
  const char* login = std::getenv("USER");
  std::string name = login ? util::upper(util::trim(login)) : std::string();
  if (name.empty()) name = "UNKNOWN";
  // The login is trimmed and upper-cased, "UNKNOWN" when unset or blank, padded to 64, and never
  // marked as administrator.
  st_.MUSERNAME = util::padr(name, 64);
  st_.MUSERADMN = false;
  return {};
}

}  // namespace tavlex::shell
