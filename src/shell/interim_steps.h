// Start-up steps while the data store and the identification of the person
// are still being built: the table checks and the settings are skipped (the
// installation's defaults apply), and the person at the keyboard is the
// operating system's login name, without administrator rights. Each step is
// replaced by the real one as its subsystem arrives.
#pragma once

#include "shell/startup.h"

namespace tavlex::shell {

class InterimSteps final : public StartupSteps {
public:
  explicit InterimSteps(ProgramState& st) : st_(st) {}
  void N_READY() override {}
  void prepare_engine() override {}
  Status DBF_CHEK() override { return {}; }
  Status NTX_CHEK() override { return {}; }
  Status VER_CHEK() override { return {}; }
  Status SYS_CHEK() override { return {}; }
  void SYS_INIT() override;
  Status GET_USER() override;
  void INOUTINI() override {}
  void close_all_tables() override {}
  void BYE_USER() override {}

private:
  ProgramState& st_;
};

}  // namespace tavlex::shell
