// tavlexctl DATADIR log acty|errs [--last N]: the log review, newest first.
#include <cstdio>
#include <cstdlib>

#include "admin/log_review.h"
#include "admin_caller.h"
#include "commands.h"
#include "env.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

int run_log(const std::string& datadir, Args& args) {
  const std::optional<std::string> last = args.option("last");
  const std::vector<std::string> words = args.positional();
  if (!args.finish("log")) return usage("log", "");
  if (words.size() != 1) return usage("log", "name one log: acty or errs");
  const std::string which = util::upper(words[0]);
  if (which != "ACTY" && which != "ERRS") return usage("log", "unknown log '" + words[0] + "'");
  long limit = -1;
  if (last) {
    char* end = nullptr;
    limit = std::strtol(last->c_str(), &end, 10);
    if (last->empty() || *end != '\0' || limit < 0) return usage("log", "--last takes a whole number");
  }
  const admin::LogKind kind = which == "ACTY" ? admin::LogKind::Acty : admin::LogKind::Errs;
  auto caller = admin_caller(datadir);
  if (!caller) return kFailure;
  Env& env = caller->env;
  const bool opened = admin::open_log(env, kind);
  tell_repairs(env.st);
  if (!opened) {
    env.db.close_all();
    return fail(std::string("cannot open ") + admin::log_names(kind).file);
  }
  admin::LogRows rows(env, kind);
  const int n = limit < 0 ? rows.count() : static_cast<int>(std::min<long>(limit, rows.count()));
  for (int r = 0; r < n; ++r) {
    const admin::LogEntry& e = rows.at(r);
    // Each column printable on its own: the tabs between them stay.
    const auto col = [](const std::string& v) { return util::printable(util::trim(v)); };
    std::string line =
        col(e.date) + "\t" + col(e.time) + "\t" + col(e.app) + "\t" + col(e.user) + "\t" + col(e.description);
    if (kind == admin::LogKind::Acty) line += "\t" + col(e.comments);
    std::printf("%s\n", line.c_str());
  }
  env.db.close_all();
  return kOk;
}

const Registrar reg({"log", "DATADIR log acty|errs [--last N]",
                     "Lists the activity log (acty) or the error log (errs) as the log review shows\n"
                     "it, newest entry first, one entry a line with tab-separated columns: date,\n"
                     "time, application, user name, description and, for the activity log, the\n"
                     "comment. --last N lists only the N newest entries. The log is read through\n"
                     "its index. Needs the caller's administrator right.",
                     &run_log});

}  // namespace
}  // namespace tavlex::ctl
