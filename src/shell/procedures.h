// The procedures the main window's commands start: check-in/out, navigation,
// printing, preferences and administration. Each subsystem registers its own
// at start-up; a command whose procedure is not registered says plainly that
// it is not available yet.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "util/ports.h"

namespace tavlex::shell {

enum class Procedure {
  INOUTUSR,   // check in or out the highlighted person (list dialog)
  INOUTMAN,   // the same with typed dates and times
  INOUTQIK,   // toggle the signed-on person (MUSERNAME)
  INOUTHME,   // go to the signed-on person (MUSERNAME)
  INOUTFND,   // find a name
  INOUTSRT,   // switch the listing's order
  INOUTUPD,   // full update of the listing
  MAINPRINT,  // print the in-out listing (kind "TVLX")
  ROLLCALL,   // print who is in now, at once
  USER_DISP,  // the person's display preferences
  ADMN_SYST,
  ADMN_TVLX,
  ADMN_ACTY,
  ADMN_ERRS,
  ADMN_USER,
  ADMN_UIMP,
  ADMN_INDX,
  ADMN_SUMM,
};

// The name as the procedure is known ("INOUTUSR", "ADMN_SYST" ...).
const char* procedure_name(Procedure p);

class Procedures {
 public:
  explicit Procedures(util::MessageBoxes& boxes) : boxes_(boxes) {}

  void set(Procedure p, std::function<void()> run) { table_[p] = std::move(run); }
  void clear() { table_.clear(); }
  bool available(Procedure p) const { return table_.count(p) != 0; }
  // Runs the procedure, or tells the person it is not built yet.
  void run(Procedure p);

 private:
  util::MessageBoxes& boxes_;
  std::map<Procedure, std::function<void()>> table_;
};

// What the person is told about a procedure that is not built yet.
std::string not_available_text(Procedure p);

}  // namespace tavlex::shell
