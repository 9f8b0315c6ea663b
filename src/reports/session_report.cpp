#include "reports/session_report.h"

#include "reports/report.h"
#include "store/logs.h"

namespace tavlex::reports {

// The log writers return to work area 1; the report's own area is made current again.
void StoreReportLog::activity(const std::string& event) {
  const int area = env_.db.selected();
  store::LOGACTY(env_, event);
  env_.db.select(area);
}

void StoreReportLog::error(const std::string& text) {
  const int area = env_.db.selected();
  store::LOGERRS(env_, text);
  env_.db.select(area);
}

void MAINPRINT(Env& env, Kind kind, ReportDialogs& dialogs, Printer& printer, util::MessageBoxes& boxes) {
  SessionRows rows(env.db);
  StoreReportLog log(env);
  ReportEnv renv{env.st, rows, env.clock, env.pump, boxes, dialogs, printer, log};
  MAINPRINT(renv, kind);
}

}  // namespace tavlex::reports
