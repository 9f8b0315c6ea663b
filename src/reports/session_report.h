// MAINPRINT over the table engine: the rows come from the current work area of
// a Session, the log entries go to ACTY.DB and ERRS.DB.
#pragma once

#include "reports/kinds.h"
#include "reports/printer.h"
#include "reports/report_ports.h"
#include "reports/row_source.h"
#include "store/env.h"

namespace tavlex::reports {

// The table selected in the session's current work area, in its controlling
// order. Which area is current is read at every call.
class SessionRows final : public RowSource {
 public:
  explicit SessionRows(store::Session& db) : db_(db) {}
  store::Person person() const override { return store::read_person(db_); }
  std::string name() const override { return store::read_name(db_); }
  store::Presence presence() const override { return store::read_presence(db_); }
  store::LogEntry log_entry(store::LogKind kind) const override { return store::read_log_entry(db_, kind); }
  std::uint32_t record_count() override { return db_.lastrec(); }
  std::uint32_t position() override;  // 0 stands for "past the last record"
  void restore(std::uint32_t position) override;
  void first() override { db_.go_top(); }
  bool at_end() override { return db_.eof(); }
  void next() override { db_.skip(1); }

 private:
  store::Session& db_;
};

// Print events through LOGACTY and LOGERRS.
class StoreReportLog final : public ReportLog {
 public:
  explicit StoreReportLog(Env& env) : env_(env) {}
  void activity(const std::string& event) override;
  void error(const std::string& text) override;

 private:
  Env& env_;
};

// The report of `kind` on the table selected in env.db's current work area.
void MAINPRINT(Env& env, Kind kind, ReportDialogs& dialogs, Printer& printer, util::MessageBoxes& boxes);

}  // namespace tavlex::reports
