/*
 * Runs the data store's three start-up checks; the index check's repairs are only reported, so
 * that check never ends start-up.
 */
#include "shell/store_steps.h"

#include "store/repair.h"

namespace tavlex::shell {

Status StoreSteps::DBF_CHEK() {
  if (auto s = store::recover_left_save(env_, boxes_); !s) return s;
  return store::DBF_CHEK(env_, check_dialog_, boxes_);
}

Status StoreSteps::NTX_CHEK() {
  store::tell_repairs(store::NTX_CHEK(env_), boxes_);
  return {};
}

Status StoreSteps::VER_CHEK() { return store::VER_CHEK(env_, version_dialog_, boxes_); }

}  // namespace tavlex::shell
