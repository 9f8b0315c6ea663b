// tavlexctl DATADIR init: creates the board's tables and index files.
#include <filesystem>

#include "commands.h"
#include "env.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/tables.h"
#include "store/upgrade.h"

namespace tavlex::ctl {
namespace {

int run_init(const std::string& datadir, Args& args) {
  if (!args.finish("init")) return usage("init", "");
  std::error_code ec;
  // The error code is not used; the directory test below decides.
  std::filesystem::create_directories(datadir, ec);
  // A DATADIR that exists as a plain file fails here.
  if (!std::filesystem::is_directory(datadir, ec)) return fail("cannot make the directory " + datadir);
  CtlEnv ctl(datadir);
  // New tables are not created over an upgrade that stopped part way; upgrade must run first.
  if (store::upgrade_pending(ctl.st) || store::file_exists(ctl.st.data_file(store::kSaveFile)))
    return fail("an interrupted upgrade is pending in " + datadir + ": run 'tavlexctl " + datadir + " upgrade' first");
  Status s = store::create_missing_tables(ctl.env);
  if (!s) return fail(s.error().message);
  // The repairs are stored, not printed here. CtlEnv's destructor prints them through
  // tell_repairs.
  ctl.st.repairs = store::NTX_CHEK(ctl.env);
  return kOk;
}

const Registrar reg({"init", "DATADIR init",
                     "Creates SYST.DB, USER.DB, ACTY.DB and ERRS.DB with their index files in DATADIR\n"
                     "(made when missing), as the database check does after \"Create\"; the system\n"
                     "record gets its creation values. A table that exists is left alone; missing\n"
                     "index files are rebuilt, and what an interrupted change left out of step is\n"
                     "repaired as at the board's start (each repair is named on standard error).",
                     &run_init});

}  // namespace
}  // namespace tavlex::ctl
