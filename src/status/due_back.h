// The check the check-in/out dialogs make before an absence is written: a
// person cannot be due back before they left. Such an absence would be checked
// in by the next listing update without a word, so the dialogs refuse it and
// say why.
#pragma once

#include <string>

#include "status/absence.h"
#include "util/convert.h"
#include "util/date.h"

namespace tavlex::status {

// What is wrong with the absence's due-back date and time, empty when they are
// not before the date and time left (the same moment is accepted). An empty
// date is left to the dialog's own checks.
std::string due_back_problem(const Absence& absence, const util::SlotTable& MSHOW, util::DateFormat format);

}  // namespace tavlex::status
