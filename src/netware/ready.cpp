#include "netware/ready.h"

#include "util/text.h"

namespace tavlex::netware {

int N__READY(Shell& shell, const std::string& option) {
  if (!shell.armed()) {
    shell.arm(option);
    shell.initialise();
    // Broadcast mode: report the current mode. The answer is not used.
    shell.regs().ax = 0xDE00;
    shell.regs().set_dl(0x04);
    shell.request(nullptr, nullptr);
  }
  return shell.state();
}

bool N_READY(Shell& shell, const std::optional<std::string>& option) {
  return N__READY(shell, util::upper(option.value_or(""))) > 0;
}

}  // namespace tavlex::netware
