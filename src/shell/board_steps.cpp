#include "shell/board_steps.h"

#include "netware/ready.h"
#include "store/people.h"
#include "store/records.h"
#include "store/repair.h"
#include "store/settings.h"
#include "util/text.h"

namespace tavlex::shell {

void INOUTINI(Env& env) {
  if (store::open_people(env)) {
    // The whole padded name, so that a name never matches a longer one.
    const std::string name = util::trim(env.st.user.MUSERNAME);
    if (!name.empty() && env.db.seek(store::person_key(name))) env.st.shell.CMYSTAT = store::read_status(env.db);
  }
  env.db.close_all();
}

Status BoardSteps::find_data_dir() {
  if (!first_run_) return make_error(ErrorCode::NotFound, "no data directory");
  auto dir = identity::find_data_dir(first_run_->places, first_run_->ask, boxes_);
  if (!dir) return dir.error();
  env_.st.MDATAPATH = *dir;
  return {};
}

void BoardSteps::N_READY() { (void)netware::N_READY(net_); }

void BoardSteps::prepare_engine() { env_.db.set_deleted(true); }

Status BoardSteps::SYS_CHEK() { return store::SYS_CHEK(env_, boxes_); }

void BoardSteps::SYS_INIT() { store::SYS_INIT(env_.st); }

Status BoardSteps::GET_USER() {
  auto name = identity::GET_USER(env_, sources_, boxes_);
  if (!name) return name.error();
  signed_on_ = true;
  return {};
}

void BoardSteps::INOUTINI() {
  shell::INOUTINI(env_);
  store::tell_repairs(env_.st, boxes_);
}

void BoardSteps::close_all_tables() { env_.db.close_all(); }

void BoardSteps::BYE_USER() {
  // Every failure was said: opening USER.DB in a box, a write in the error log.
  if (signed_on_) (void)identity::BYE_USER(env_, boxes_);
}

}  // namespace tavlex::shell
