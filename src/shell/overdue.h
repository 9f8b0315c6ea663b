// Overdue marking and the listing's facts as other programs take them.
//
// When automatic check-in is off, nobody is checked back in at the due-back
// time; a person who is absent (out or unavailable) past it is shown as
// overdue instead: the board draws the due-back text in red, the tool marks
// the line. Only shown, never written. The rule is that of the automatic
// check-in: the due-back date is before today, or it is today and the
// due-back time slot has begun.
#pragma once

#include <optional>
#include <string>

#include "shell/listing_rows.h"
#include "store/records.h"
#include "util/clock.h"
#include "util/state.h"

namespace tavlex::shell {

// Whether a person of that status, due back at that date and slot (1..288),
// is overdue at `now` under the installation's settings. An incomplete due-back
// (empty date, slot outside the table) is never overdue.
bool overdue(const std::string& status, const util::Date& back, int back_slot, const util::LocalTime& now,
             const ProgramState& st);
bool overdue(const ListingRow& row, const util::LocalTime& now, const ProgramState& st);

// "Overdue since " and the trimmed due-back text of the listing.
std::string overdue_since(const ListingRow& row);

// "YYYY-MM-DDTHH:MM:SS" (local time, no zone) of a date and the start of a
// time slot; none for the empty date or a slot outside 1..288.
std::optional<std::string> iso_date_time(const util::Date& date, int slot);
// The same for a date and a clock time "HH:MM" or "HH:MM:SS"; the date alone
// at midnight when the time is blank.
std::optional<std::string> iso_date_time(const util::Date& date, const std::string& clock_time);

// A person as a script sees them. The private code is not among them.
struct PersonFacts {
  std::string name;
  std::string status;                   // "I", "O", "U" (as stored, trimmed)
  std::optional<std::string> left;      // ISO date-time; none while in
  std::optional<std::string> due_back;  // ISO date-time; none while in
  std::string comment;                  // empty while in
  std::string contact;                  // empty while in
  bool overdue = false;
};

PersonFacts person_facts(const store::PersonRows::Row& record, const util::LocalTime& now, const ProgramState& st);

}  // namespace tavlex::shell
