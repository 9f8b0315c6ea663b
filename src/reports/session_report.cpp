#include "reports/session_report.h"

#include "store/logs.h"

namespace tavlex::reports {

void StoreReportLog::activity(const std::string& event) { store::LOGACTY(env_, event); }

void StoreReportLog::error(const std::string& text) { store::LOGERRS(env_, text); }

void MAINPRINT(Env& env, Kind kind, ReportDialogs& dialogs, Printer& printer, util::MessageBoxes& boxes) {
  SessionRows rows(env.db);
  StoreReportLog log(env);
  ReportEnv renv{env.st, rows, env.clock, env.pump, boxes, dialogs, printer, log};
  MAINPRINT(renv, kind);
}

}  // namespace tavlex::reports
