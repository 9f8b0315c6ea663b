// tavlexctl DATADIR report KIND --file PATH [--widths default|full|fit] [--by-status]:
// writes a listing report to a text file as the file dialog does.
#include <cstdio>

#include "admin_caller.h"
#include "commands.h"
#include "env.h"
#include "identity/caller.h"
#include "reports/report_file.h"
#include "reports/session_report.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

int run_report(const std::string& datadir, Args& args) {
  const std::optional<std::string> file = args.option("file");
  const std::string widths = args.option("widths").value_or("default");
  const bool by_status = args.flag("by-status");
  const std::vector<std::string> words = args.positional();
  if (!args.finish("report")) return usage("report", "");
  if (words.size() != 1) return usage("report", "name one kind: tvlx, acty, errs or user");
  const std::optional<reports::Kind> kind = reports::kind_from_code(util::upper(words[0]));
  if (!kind) return usage("report", "unknown kind '" + words[0] + "'");
  if (!file || file->empty()) return usage("report", "--file PATH is required");
  reports::FileReportRequest request{*kind, *file, reports::WidthSet::Default, by_status};
  if (widths == "full")
    request.widths = reports::WidthSet::Full;
  else if (widths == "fit")
    request.widths = reports::WidthSet::Fit;
  else if (widths != "default")
    return usage("report", "--widths takes default, full or fit");
  if (by_status && *kind != reports::Kind::Tvlx && *kind != reports::Kind::User)
    return usage("report", "--by-status applies to tvlx and user only");

  // The logs and the list of persons are reports of the administration: they
  // need the right, as the log and users verbs do. The in-out listing is everyone's.
  std::unique_ptr<identity::Caller> caller;
  if (*kind == reports::Kind::Tvlx) {
    auto identified = identity::Caller::identify(datadir);
    if (!identified) return fail(identified.error().message);
    caller = std::move(*identified);
  } else {
    caller = admin_caller(datadir);
    if (!caller) return kFailure;
  }
  Env& env = caller->env;
  StderrBoxes boxes;

  if (Status s = reports::open_report_table(env, *kind, by_status); !s) return fail(s.error().message);
  reports::StoreReportLog log(env);
  const Status written = reports::report_to_file(env, request, log, boxes);
  env.db.close_all();
  if (!written) return conclude(env.st, fail(written.error().message));
  return conclude(env.st, kOk);
}

const Registrar reg({"report",
                     "DATADIR report tvlx|acty|errs|user --file PATH [--widths default|full|fit] [--by-status]",
                     "Writes a listing report to the text file PATH (replaced if it exists), exactly as\n"
                     "the file dialog of the print command would: headings from the installation name\n"
                     "and the report title, the date and page lines, page breaks every page, CR LF line\n"
                     "ends. tvlx is the in-out listing (by name, or by status with --by-status), acty\n"
                     "and errs the activity and error logs newest first, user the list of persons.\n"
                     "--widths picks the column widths: default, full, or fit to the data.\n"
                     "The in-out listing logs \"Printed to File In-Out Listing\", or an error entry when\n"
                     "the file cannot be created (exit code 1). acty, errs and user need the caller's\n"
                     "administrator right, as the board offers them only in its administration.",
                     &run_report});

}  // namespace
}  // namespace tavlex::ctl
