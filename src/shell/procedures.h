// The procedures the main window's commands start: check-in/out, navigation,
// printing, preferences and administration. Each subsystem registers its own
// at start-up, and the board is built only once every one is there
// (Procedures::complete). A procedure without its registration is a fault in
// how the program was put together, never something the person is told of:
// running it is an error value, and nothing runs.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "util/result.h"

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
  ADMN_SUMM,  // the last: kProcedureCount counts up to it
};

inline constexpr int kProcedureCount = static_cast<int>(Procedure::ADMN_SUMM) + 1;

// The name as the procedure is known ("INOUTUSR", "ADMN_SYST" ...).
const char* procedure_name(Procedure p);

class Procedures {
 public:
  void set(Procedure p, std::function<void()> run) { table_[index(p)] = std::move(run); }
  bool available(Procedure p) const { return static_cast<bool>(table_[index(p)]); }
  // Every procedure registered, or an error naming those that are not.
  Status complete() const;
  // Runs the procedure; an error naming it when it is not registered.
  Status run(Procedure p);

 private:
  static std::size_t index(Procedure p) { return static_cast<std::size_t>(p); }
  std::array<std::function<void()>, kProcedureCount> table_;
};

}  // namespace tavlex::shell
