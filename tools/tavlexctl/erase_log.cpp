// tavlexctl DATADIR erase-log acty|errs: the Erase button of the log review.
#include "admin/log_review.h"
#include "admin_caller.h"
#include "commands.h"
#include "env.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

int run_erase_log(const std::string& datadir, Args& args) {
  // erase-log has no options, so positional() can take the words at once.
  const std::vector<std::string> words = args.positional();
  if (!args.finish("erase-log")) return usage("erase-log", "");
  if (words.size() != 1) return usage("erase-log", "name one log: acty or errs");
  // The log name is read in any case, so "Acty" works.
  const std::string which = util::upper(words[0]);
  if (which != "ACTY" && which != "ERRS") return usage("erase-log", "unknown log '" + words[0] + "'");
  const admin::LogKind kind = which == "ACTY" ? admin::LogKind::Acty : admin::LogKind::Errs;
  auto caller = admin_caller(datadir);
  // Without an administrator caller, the verb stops with exit code 1.
  if (!caller) return kFailure;
  // Any question erase_log asks is answered yes and is not echoed.
  StderrBoxes boxes(true);
  const Status s = admin::erase_log(caller->env, kind, boxes);
  // The tables are closed whether or not the erase worked.
  caller->env.db.close_all();
  if (!s)
    return conclude(caller->st, fail(s.error().code == ErrorCode::InUse || s.error().code == ErrorCode::Denied
                                         ? s.error().message + "; nothing was erased"
                                         : s.error().message));
  return conclude(caller->st, kOk);
}

const Registrar reg({"erase-log", "DATADIR erase-log acty|errs",
                     "Empties the activity log (acty) or the error log (errs), as the Erase button\n"
                     "of the log review does, and records \"Erased Activity Log\" or \"Erased Error\n"
                     "Log\" as the first entry of the emptied log (when that log is switched on).\n"
                     "The log must not be open on another workstation: then nothing is erased and\n"
                     "the exit code is 1; so it is when a write fails (a full disk: the log is then\n"
                     "either whole or empty, its index put right at once) or when the entry that\n"
                     "records the erasure cannot be written. Needs the caller's administrator right.",
                     &run_erase_log});

}  // namespace
}  // namespace tavlex::ctl
