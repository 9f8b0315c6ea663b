// Finding and putting right what an interrupted change leaves behind: index
// entries out of step with their records, records without entries, entries
// for records that are gone, a header count that disagrees with the file.
// Every opener of a table that changes it runs this check first, so that the
// next opener after a crash either finds the table consistent or repairs it.
#pragma once

#include <string>
#include <vector>

#include "store/session.h"
#include "util/ports.h"
#include "util/result.h"
#include "util/state.h"

namespace tavlex::store {

// How much of a table a check compares with its orders.
enum class CheckScope {
  Records,  // every record's keys (the person table: a few reads)
  Ends,     // the first and last entries against the count (the logs: two reads, whatever their size)
};

// Checks the orders of the table open in the current work area and, when
// they are out of step with it, puts them right under the table's file lock,
// so never while another workstation is in the middle of a change (the check
// leaves such records out; the repair checks again under the lock). `done`
// gets one line per file put right. An error when the check could not be
// made, or when what it found could not be put right: its message says what
// was found and why it stays.
Status check_and_repair(Session& db, CheckScope scope, std::vector<std::string>& done);

// The lines as one text for a message box: an opening sentence, then one line each.
std::string repairs_text(const std::vector<std::string>& lines);

// The title of the message box that shows them.
inline constexpr const char* kRepairTitle = "Tavlex Database Check";

// Shows the lines in an information box, when there are any.
void tell_repairs(const std::vector<std::string>& lines, util::MessageBoxes& boxes);
// Shows st.repairs so and empties it.
void tell_repairs(ProgramState& st, util::MessageBoxes& boxes);

}  // namespace tavlex::store
