#include "shell/procedures.h"

namespace tavlex::shell {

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

std::string not_available_text(Procedure p) {
  return std::string("This command (") + procedure_name(p) + ") is not available yet in this version of Tavlex.";
}

void Procedures::run(Procedure p) {
  auto it = table_.find(p);
  if (it == table_.end()) {
    boxes_.info(not_available_text(p), "Tavlex");
    return;
  }
  it->second();
}

}  // namespace tavlex::shell
