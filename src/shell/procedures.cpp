/*
 * Names each procedure and checks and runs the registrations held in the Procedures table.
 * complete walks every enum value from 0 up to kProcedureCount and gathers the names of those with
 * no function set. run looks up the same slot and calls it only when the slot is set. Both report
 * a missing registration as a NotFound error.
 */
#include "shell/procedures.h"

namespace tavlex::shell {

// The switch covers every enumerator, so "?" is reached only for a value cast from outside the
// enum's range.
const char* procedure_name(Procedure p) {
  switch (p) {
    case Procedure::INOUTUSR:
      return "INOUTUSR";
    case Procedure::INOUTMAN:
      return "INOUTMAN";
    case Procedure::INOUTQIK:
      return "INOUTQIK";
    case Procedure::INOUTHME:
      return "INOUTHME";
    case Procedure::INOUTFND:
      return "INOUTFND";
    case Procedure::INOUTSRT:
      return "INOUTSRT";
    case Procedure::INOUTUPD:
      return "INOUTUPD";
    case Procedure::MAINPRINT:
      return "MAINPRINT";
    case Procedure::ROLLCALL:
      return "ROLLCALL";
    case Procedure::USER_DISP:
      return "USER_DISP";
    case Procedure::ADMN_SYST:
      return "ADMN_SYST";
    case Procedure::ADMN_TVLX:
      return "ADMN_TVLX";
    case Procedure::ADMN_ACTY:
      return "ADMN_ACTY";
    case Procedure::ADMN_ERRS:
      return "ADMN_ERRS";
    case Procedure::ADMN_USER:
      return "ADMN_USER";
    case Procedure::ADMN_UIMP:
      return "ADMN_UIMP";
    case Procedure::ADMN_INDX:
      return "ADMN_INDX";
    case Procedure::ADMN_SUMM:
      return "ADMN_SUMM";
  }
  return "?";
}

namespace {

Error unregistered(const std::string& names) {
  return make_error(ErrorCode::NotFound, "no procedure registered for " + names);
}

}  // namespace

Status Procedures::complete() const {
  std::string missing;
  for (int i = 0; i < kProcedureCount; ++i) {
    const auto p = static_cast<Procedure>(i);
    // Names are joined with ", ", so two missing ones read "INOUTUSR, ADMN_SYST".
    if (!available(p)) missing += (missing.empty() ? "" : ", ") + std::string(procedure_name(p));
  }
  if (missing.empty()) return {};
  return unregistered(missing);
}

Status Procedures::run(Procedure p) {
  // p must be a declared enumerator, because array indexing with [] does not check the index.
  const std::function<void()>& procedure = table_[index(p)];
  if (!procedure) return unregistered(procedure_name(p));
  // An empty Status means only that the procedure was found and called; the procedure's own
  // outcome is not reported here.
  procedure();
  return {};
}

}  // namespace tavlex::shell
