// tavlexctl DATADIR reindex: the index rebuild of the administration menu.
#include <cstdio>

#include "admin/rebuild.h"
#include "admin_caller.h"
#include "commands.h"
#include "env.h"

namespace tavlex::ctl {
namespace {

// Answers the rebuild's screen calls for a terminal. Confirmation is always yes, the progress
// calls do nothing and the meter pause is 0 ms.
class NoScreen final : public admin::RebuildScreen {
 public:
  bool confirm() override { return true; }
  void open_progress() override {}
  void set_total(int, std::uint32_t) override {}
  void set_value(int, std::uint32_t) override {}
  void close_progress() override {}
  int meter_pause_ms() const override { return 0; }
};

int run_reindex(const std::string& datadir, Args& args) {
  if (!args.finish("reindex")) return usage("reindex", "");
  auto caller = admin_caller(datadir);
  if (!caller) return kFailure;
  NoScreen screen;
  // r.why holds one Status per rebuild step, read below in the order of steps.
  const admin::RebuildResult r = admin::ADMN_INDX2(caller->env, screen);
  // Pairs each index file with its table in the same order as r.why. The table name is printed
  // only in the in-use message.
  const char* const steps[][2] = {
      {"USER.N1", "USER.DB"}, {"USER.N2", "USER.DB"}, {"ACTY.NX", "ACTY.DB"}, {"ERRS.NX", "ERRS.DB"}};
  int status = kOk;
  // All four steps are reported even after a failure. Any failed step leaves the exit status at
  // kFailure.
  for (int i = 0; i < 4; ++i) {
    const Status& why = r.why[i];
    if (why) {
      std::printf("%s rebuilt\n", steps[i][0]);
    } else if (why.error().code == ErrorCode::InUse) {
      std::fprintf(stderr, "tavlexctl: %s skipped: %s is in use by another workstation\n", steps[i][0], steps[i][1]);
      status = kFailure;
    } else {
      std::fprintf(stderr, "tavlexctl: %s not rebuilt: %s\n", steps[i][0], why.error().message.c_str());
      status = kFailure;
    }
  }
  // The combined status of the four steps goes through conclude with the caller's program state.
  return conclude(caller->st, status);
}

const Registrar reg({"reindex", "DATADIR reindex",
                     "Rebuilds the four index files as the menu's rebuild command does: packs\n"
                     "USER.DB (removing deleted persons), then writes USER.N1, USER.N2, ACTY.NX and\n"
                     "ERRS.NX. Each step needs its table exclusively; a table another workstation\n"
                     "has open is skipped (reported on standard error, exit code 1, and named in\n"
                     "the error log as \"Reindex Skipped: USER.N1 USER.N2\"). A write that\n"
                     "fails (a full disk) is named on standard error with exit code 1; the index\n"
                     "files are then either the old ones or the new ones, and an index left behind\n"
                     "a packed USER.DB is rebuilt by the next program that opens it. \"Reindexed\n"
                     "Databases\" goes to the activity log after every run whose writes succeeded.\n"
                     "Needs the caller's administrator right.",
                     &run_reindex});

}  // namespace
}  // namespace tavlex::ctl
