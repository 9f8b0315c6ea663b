// The start-up chain's steps of the running board: the network layer, the
// settings, the identification of the person and their status, and the
// closing step. The data store's checks are put in front of these by
// StoreSteps.
#pragma once

#include "identity/data_dir.h"
#include "identity/user.h"
#include "netware/shell.h"
#include "shell/startup.h"
#include "store/env.h"
#include "util/ports.h"

namespace tavlex::shell {

// Where a board started without a data directory looks for one, and the
// first-run dialog that asks when none is configured.
struct FirstRun {
  identity::DataDirPlaces places;
  identity::FirstRunPort& ask;
};

class BoardSteps final : public StartupSteps {
 public:
  // Without `first_run` a board must be given its data directory.
  BoardSteps(Env& env, netware::Shell& net, identity::Sources& sources, util::MessageBoxes& boxes,
             const FirstRun* first_run = nullptr)
      : env_(env), net_(net), sources_(sources), boxes_(boxes), first_run_(first_run) {}

  Status find_data_dir() override;
  void N_READY() override;
  void prepare_engine() override;
  Status DBF_CHEK() override { return {}; }  // the tables exist (made by the first-run step)
  Status NTX_CHEK() override { return {}; }  // the index files are sound (checked as each is opened)
  Status VER_CHEK() override { return {}; }  // the data is of this version
  Status SYS_CHEK() override;                // reads the settings from the system record
  void SYS_INIT() override;                  // the date format and the time-slot table MSHOW
  Status GET_USER() override;
  void INOUTINI() override;  // the person's variables, from their record
  void close_all_tables() override;
  void BYE_USER() override;

 private:
  Env& env_;
  netware::Shell& net_;
  identity::Sources& sources_;
  util::MessageBoxes& boxes_;
  const FirstRun* first_run_;
  bool signed_on_ = false;
};

// Sets CMYSTAT from the signed-on person's record; unchanged when USER.DB
// cannot be opened or the person has no record. Leaves every table closed.
void INOUTINI(Env& env);

}  // namespace tavlex::shell
