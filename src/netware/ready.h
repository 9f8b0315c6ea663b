// The network ready hook: prepares the network layer once, at the very start
// of the program, before any table is opened. Of the DOS-era interception
// machinery only what has an effect here is kept: the once-only arming, the
// shell initialisation and the broadcast-mode request.
#pragma once

#include <optional>
#include <string>

#include "netware/shell.h"

namespace tavlex::netware {

// Arms the layer (once) with the upper-cased option text and returns the shell
// state (3 with a shell, 0 without). Calling it again only reads the state.
int N__READY(Shell& shell, const std::string& option);

// True when a NetWare shell is present. Never reports an error.
bool N_READY(Shell& shell, const std::optional<std::string>& option = std::nullopt);

}  // namespace tavlex::netware
