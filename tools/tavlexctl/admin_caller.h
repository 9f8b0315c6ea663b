// What the administration verbs share: the caller identified as the board
// identifies the signed-on person, with their administrator right loaded from
// their record (open to everyone on a board with no person at all).
#pragma once

#include <memory>
#include <string>

#include "identity/caller.h"
#include "util/ports.h"

namespace tavlex::ctl {

// The caller, or none after printing why not (exit code 1).
std::unique_ptr<identity::Caller> admin_caller(const std::string& datadir);

// Answers the yes/no boxes with yes (the command line is the confirmation)
// and prints stop boxes on standard error.
class ScriptBoxes final : public util::MessageBoxes {
 public:
  void stop(const std::string& text, const std::string& title) override;
  bool yes_no(const std::string&, const std::string&) override { return true; }
  void info(const std::string&, const std::string&) override {}
};

}  // namespace tavlex::ctl
