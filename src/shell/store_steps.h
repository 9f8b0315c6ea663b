// The data store's start-up steps for MAIN's chain: the table check, the index
// check and the data version check, put in front of another set of steps that
// supplies the rest of the chain.
//
// The table check first looks for a "SAVE.DB" left by an interrupted data
// upgrade (and restores the table it belongs to), so that it never offers to
// create an empty table in place of one whose data sits in SAVE.DB. The index
// check stands aside while an upgrade is pending, which rebuilds them all;
// otherwise it repairs what an interrupted change left behind and tells the
// person what it did in an information box.
#pragma once

#include "shell/startup.h"
#include "store/dbcheck.h"
#include "store/env.h"
#include "store/upgrade.h"
#include "util/ports.h"

namespace tavlex::shell {

class StoreSteps final : public StartupSteps {
 public:
  StoreSteps(StartupSteps& rest, Env& env, store::DatabaseCheckDialog& check_dialog,
             store::VersionDialog& version_dialog, util::MessageBoxes& boxes)
      : rest_(rest), env_(env), check_dialog_(check_dialog), version_dialog_(version_dialog), boxes_(boxes) {}

  Status DBF_CHEK() override;
  Status NTX_CHEK() override;
  Status VER_CHEK() override;

  Status find_data_dir() override { return rest_.find_data_dir(); }
  void N_READY() override { rest_.N_READY(); }
  void prepare_engine() override { rest_.prepare_engine(); }
  Status SYS_CHEK() override { return rest_.SYS_CHEK(); }
  void SYS_INIT() override { rest_.SYS_INIT(); }
  Status GET_USER() override { return rest_.GET_USER(); }
  void INOUTINI() override { rest_.INOUTINI(); }
  void close_all_tables() override { rest_.close_all_tables(); }
  void BYE_USER() override { rest_.BYE_USER(); }

 private:
  StartupSteps& rest_;
  Env& env_;
  store::DatabaseCheckDialog& check_dialog_;
  store::VersionDialog& version_dialog_;
  util::MessageBoxes& boxes_;
};

}  // namespace tavlex::shell
