// tavlexctl DATADIR summary: record count and size of each table.
#include "admin/summary.h"

#include <cinttypes>
#include <cstdio>

#include "commands.h"
#include "env.h"

namespace tavlex::ctl {
namespace {

int run_summary(const std::string& datadir, Args& args) {
  if (!args.finish("summary")) return usage("summary", "");
  // Uses a CtlEnv on the data directory and no caller, so no administrator right is checked.
  CtlEnv ctl(datadir);
  int status = kOk;
  for (const admin::TableSummary& t : admin::gather_summary(ctl.env)) {
    // An empty records value marks a table that could not be opened. The remaining tables are
    // still listed.
    if (!t.records) {
      std::fprintf(stderr, "tavlexctl: cannot open %s\n", t.file.c_str());
      status = kFailure;
      continue;
    }
    // The count prints with PRIu32 and the size with PRIu64, as the formats for their types
    // require.
    std::printf("%s %" PRIu32 " %" PRIu64 "\n", t.file.c_str(), *t.records, *t.bytes);
  }
  // The exit status is 1 when any table failed to open, even if others were printed.
  return status;
}

const Registrar reg({"summary", "DATADIR summary",
                     "Prints each table's record count (deleted records included) and its size in\n"
                     "bytes (header length + record length x count + 1), one table a line, in the\n"
                     "order USER.DB, SYST.DB, ACTY.DB, ERRS.DB. A table that cannot be opened is\n"
                     "reported on standard error and the exit code is 1.",
                     &run_summary});

}  // namespace
}  // namespace tavlex::ctl
