// tavlexctl DATADIR reindex: the index rebuild of the administration menu.
#include <cstdio>

#include "admin/rebuild.h"
#include "admin_caller.h"
#include "commands.h"

namespace tavlex::ctl {
namespace {

class NoScreen final : public admin::RebuildScreen {
 public:
  bool confirm() override { return true; }
  void open_progress() override {}
  void set_total(int, std::uint32_t) override {}
  void set_value(int, std::uint32_t) override {}
  void close_progress() override {}
};

int run_reindex(const std::string& datadir, Args& args) {
  if (!args.finish("reindex")) return usage("reindex", "");
  auto caller = admin_caller(datadir);
  if (!caller) return kFailure;
  NoScreen screen;
  const admin::RebuildResult r = admin::ADMN_INDX2(caller->env, screen);
  const struct {
    const char* index;
    const char* table;
    bool done;
  } steps[] = {{"USER.N1", "USER.DB", r.user_n1},
               {"USER.N2", "USER.DB", r.user_n2},
               {"ACTY.NX", "ACTY.DB", r.acty_nx},
               {"ERRS.NX", "ERRS.DB", r.errs_nx}};
  int status = kOk;
  for (const auto& s : steps) {
    if (s.done) {
      std::printf("%s rebuilt\n", s.index);
    } else {
      std::fprintf(stderr, "tavlexctl: %s skipped: %s is in use by another workstation\n", s.index, s.table);
      status = kFailure;
    }
  }
  return status;
}

const Registrar reg({"reindex", "DATADIR reindex",
                     "Rebuilds the four index files as the menu's rebuild command does: packs\n"
                     "USER.DB (removing deleted persons), then writes USER.N1, USER.N2, ACTY.NX and\n"
                     "ERRS.NX. Each step needs its table exclusively; a table another workstation\n"
                     "has open is skipped (reported on standard error, exit code 1). \"Reindexed\n"
                     "Databases\" goes to the activity log after every run. Needs the caller's\n"
                     "administrator right.",
                     &run_reindex});

}  // namespace
}  // namespace tavlex::ctl
