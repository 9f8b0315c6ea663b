// tavlexctl DATADIR report KIND --file PATH | --pdf PATH [--widths default|full|fit] [--by-status]:
// writes a listing report or the roll-call to a text file as the file dialog
// does, or its printed layout to a PDF file.
#include <cstdio>

#include "admin_caller.h"
#include "commands.h"
#include "env.h"
#include "identity/caller.h"
#include "reports/pdf_printer.h"
#include "reports/report_file.h"
#include "reports/roll_call.h"
#include "reports/session_report.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

int run_report(const std::string& datadir, Args& args) {
  const std::optional<std::string> file = args.option("file");
  const std::optional<std::string> pdf = args.option("pdf");
  const std::string widths = args.option("widths").value_or("default");
  const bool by_status = args.flag("by-status");
  const std::vector<std::string> words = args.positional();
  if (!args.finish("report")) return usage("report", "");
  if (words.size() != 1) return usage("report", "name one kind: tvlx, acty, errs, user or roll-call");
  // "roll-call" is matched case-insensitively and takes Kind::Tvlx. It therefore opens the same
  // table and needs the same rights as the in-out listing.
  const bool roll_call = util::upper(words[0]) == "ROLL-CALL";
  const std::optional<reports::Kind> kind =
      roll_call ? reports::Kind::Tvlx : reports::kind_from_code(util::upper(words[0]));
  if (!kind) return usage("report", "unknown kind '" + words[0] + "'");
  // Exactly one of --file and --pdf must carry a non-empty path. Both, neither, or an empty value
  // all give the usage.
  if ((!file || file->empty()) == (!pdf || pdf->empty()))
    return usage("report", "give one of --file PATH and --pdf PATH");
  // Only an explicit --widths other than "default" is refused here, so "--widths default" passes.
  if (roll_call && (by_status || widths != "default"))
    return usage("report", "roll-call takes neither --widths nor --by-status");
  // The file path is "" when --pdf is used. Widths start as Default and are replaced just below.
  reports::FileReportRequest request{*kind, file.value_or(""), reports::WidthSet::Default, by_status};
  if (widths == "full")
    request.widths = reports::WidthSet::Full;
  else if (widths == "fit")
    request.widths = reports::WidthSet::Fit;
  else if (widths != "default")
    return usage("report", "--widths takes default, full or fit");
  // roll-call already counts as Tvlx, so only acty, errs and user land here.
  if (by_status && *kind != reports::Kind::Tvlx && *kind != reports::Kind::User)
    return usage("report", "--by-status applies to tvlx and user only");

  // The logs and the list of persons are reports of the administration: they
  // need the right, as the log and users verbs do. The in-out listing is everyone's.
  std::unique_ptr<identity::Caller> caller;
  // Tvlx, including roll-call, only identifies the caller. The other kinds go through
  // admin_caller, which prints its own refusal.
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

  // A table that cannot be opened returns at once, without conclude.
  if (Status s = reports::open_report_table(env, *kind, by_status); !s) return fail(s.error().message);
  reports::StoreReportLog log(env);
  Status written;
  if (pdf) {
    reports::PdfPrinter printer(*pdf);
    if (roll_call)
      reports::ROLLCALL(env, printer, log, boxes);
    else
      written = reports::report_to_printer(env, request, printer, log, boxes);
    // A printer error replaces written even when the report itself succeeded.
    if (!printer.error().empty()) written = make_error(ErrorCode::Io, printer.error());
  } else {
    written =
        roll_call ? reports::roll_call_to_file(env, *file, log) : reports::report_to_file(env, request, log, boxes);
  }
  // Tables are closed before either outcome is concluded.
  env.db.close_all();
  if (!written) return conclude(env.st, fail(written.error().message));
  return conclude(env.st, kOk);
}

const Registrar reg(
    {"report",
     "DATADIR report tvlx|acty|errs|user|roll-call --file PATH | --pdf PATH [--widths default|full|fit] [--by-status]",
     "Writes a listing report to the text file PATH (replaced if it exists), exactly as\n"
     "the file dialog of the print command would: headings from the installation name\n"
     "and the report title, the date and page lines, page breaks every page, CR LF line\n"
     "ends. tvlx is the in-out listing (by name, or by status with --by-status), acty\n"
     "and errs the activity and error logs newest first, user the list of persons.\n"
     "--widths picks the column widths: default, full, or fit to the data.\n"
     "The in-out listing logs \"Printed to File In-Out Listing\", or an error entry when\n"
     "the file cannot be created (exit code 1). acty, errs and user need the caller's\n"
     "administrator right, as the board offers them only in its administration.\n"
     "\n"
     "roll-call is who is in now, for an evacuation: every person whose status is in,\n"
     "by name, with the time of the last change of their status when the activity\n"
     "log tells it, and a count line, under the installation name, the title and the\n"
     "date and time. It logs \"Printed to File Roll-Call\".\n"
     "\n"
     "--pdf PATH draws the printed layout into the PDF file PATH instead (A4, no printer\n"
     "needed) as the printer dialog would print it with the chosen widths, and logs\n"
     "\"Printed\" and the title as printing does.",
     &run_report});

}  // namespace
}  // namespace tavlex::ctl
