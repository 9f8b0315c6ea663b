/*
 * Runs a report with no one at the keyboard. open_report_table readies the table for a kind in
 * work area 1. report_to_file or report_to_printer then builds a Report from the request and
 * drives the report code through dialogs that always cancel and meters that draw nothing. Both
 * entry points save env.st.print_options, reset them to defaults for the run and put them back
 * before returning, so the caller's settings outlive any status.
 */
#include "reports/report_file.h"

#include "reports/report.h"
#include "reports/session_report.h"
#include "store/tables.h"

namespace tavlex::reports {

namespace {

// No windows: every dialog cancels, the meters show nothing.
class NoDialogs final : public ReportDialogs {
 public:
  Destination PRINT1() override { return Destination::Cancel; }
  bool PRINT2(ReportForm&, const WidthSource&) override { return false; }
  bool PRINT3(ReportForm&, const WidthSource&) override { return false; }
  std::unique_ptr<Meter> PRINTING() override { return std::make_unique<NullMeter>(); }
  std::unique_ptr<Meter> CALCULATING() override { return std::make_unique<NullMeter>(); }
};

class NoPrinter final : public Printer {
 public:
  // Hands out no job at all, so report_to_file never gets a printer to draw on.
  std::unique_ptr<PrintJob> open(const std::string&, bool) override { return nullptr; }
};

}  // namespace

Status open_report_table(Env& env, Kind kind, bool by_status) {
  store::Session& db = env.db;
  // TVLX and USER both walk the person table; any other kind walks the activity log when it is
  // ACTY and the error log otherwise.
  const bool persons = kind == Kind::Tvlx || kind == Kind::User;
  const char* file = persons ? store::kUserFile : kind == Kind::Acty ? store::kActyFile : store::kErrsFile;
  const char* alias = persons ? store::kUserAlias : kind == Kind::Acty ? store::kActyAlias : store::kErrsAlias;
  // Area 1 is made current first, so the table opens there whatever area the caller had selected.
  db.select(1);
  if (!db.use(env.st.data_file(file), alias, store::OpenMode::Shared))
    return make_error(db.neterr() ? ErrorCode::InUse : db.last_error().code, std::string("File Access Error: ") + file);
  // The index list is emptied before adding, so indexes left from an earlier table in this area do
  // not join the new one.
  db.ord_list_clear();
  const std::vector<const char*> indexes =
      persons ? std::vector<const char*>{store::kUserN1File, store::kUserN2File}
              : std::vector<const char*>{kind == Kind::Acty ? store::kActyNxFile : store::kErrsNxFile};
  // If any index fails, the table is closed again so the area is not left half set up; the error
  // keeps the engine's code and message.
  for (const char* index : indexes)
    if (Status s = db.ord_list_add(env.st.data_file(index)); !s) {
      db.close();
      return make_error(s.error().code, std::string("Index Access Error: ") + index + ": " + s.error().message);
    }
  // Order 2 (status) is chosen only for person tables asked by status; the log tables have a
  // single index, so they always use order 1.
  db.set_order(persons && by_status ? 2 : 1);
  db.go_top();
  return Status::success();
}

namespace {

// The report of a request, set up as the dialogs would leave it untouched.
Report requested_report(ReportEnv& renv, const FileReportRequest& request) {
  Report report = new_report(renv.st, request.kind);
  report.file_name = request.path;
  // Default keeps new_report's widths, Full takes full_widths, and Fit measures the data through
  // renv's rows, which read the table selected in env.db.
  switch (request.widths) {
    case WidthSet::Default:
      break;
    case WidthSet::Full:
      report.NWID = full_widths(request.kind);
      break;
    case WidthSet::Fit:
      report.NWID = MAX_CALC(renv, request.kind);
      break;
  }
  return report;
}

}  // namespace

Status report_to_file(Env& env, const FileReportRequest& request, ReportLog& log, util::MessageBoxes& boxes) {
  SessionRows rows(env.db);
  NoDialogs dialogs;
  NoPrinter printer;
  ReportEnv renv{env.st, rows, env.clock, env.pump, boxes, dialogs, printer, log};

  // Saved by value and restored after MAINPRINTF whatever it returns.
  const PrintOptions kept = env.st.print_options;
  env.st.print_options = PrintOptions{};
  Status s = MAINPRINTF(renv, requested_report(renv, request));
  env.st.print_options = kept;
  return s;
}

Status report_to_printer(Env& env, const FileReportRequest& request, Printer& printer, ReportLog& log,
                         util::MessageBoxes& boxes) {
  SessionRows rows(env.db);
  NoDialogs dialogs;
  ReportEnv renv{env.st, rows, env.clock, env.pump, boxes, dialogs, printer, log};

  const PrintOptions kept = env.st.print_options;
  env.st.print_options = PrintOptions{};
  const Report report = requested_report(renv, request);
  const KindDef& def = kind_def(request.kind);
  std::unique_ptr<PrintJob> job = printer.open("TAVLEX.DOC", false);
  Status s;
  // A usable job needs a positive status; a null job or a status of zero or less takes the
  // setup-error path.
  if (job && job->status() > 0) {
    MAINPRINTP(renv, report, *job);
    job->end();
    // A document that could not be written is not logged as printed.
    if (def.logged && job->delivered()) log.activity(std::string("Printed ") + def.title);
  } else {
    if (def.logged) log.error("Printer Setup Error");
    s = make_error(ErrorCode::Io, "Printer Setup Error");
    // A job that opened with a bad status is still ended.
    if (job) job->end();
  }
  env.st.print_options = kept;
  return s;
}

}  // namespace tavlex::reports
