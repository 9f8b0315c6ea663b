// A person's status and absence: the values proposed for a new absence, the
// date texts of the pick lists, who may change whom, and the record changes
// for a check-in and a check-out (lock, write, flush, unlock, log). The board's
// three commands and the command-line verbs share these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/env.h"
#include "util/date.h"
#include "util/result.h"

namespace tavlex::status {

// The status letters of USERSTAT.
inline constexpr const char* kIn = "I";
inline constexpr const char* kOut = "O";
inline constexpr const char* kUnavailable = "U";

// The six absence values as a dialog holds them: dates as dates, times as
// slot texts of MSHOW.
struct Absence {
  util::Date date_left;
  std::string time_left;
  util::Date date_back;
  std::string time_back;
  std::string comment;
  std::string contact;
  friend bool operator==(const Absence&, const Absence&) = default;
};

// The due-back clock time `incr` hours after hour:minute, with the day it
// falls on relative to today (0 or more). Quarter hours add minutes; any other
// value adds its hours (parts of an hour as minutes).
struct ClockTime {
  int hour = 0;
  int minute = 0;
  int days_later = 0;
};
ClockTime due_back_clock(int hour, int minute, double incr);

// The values proposed for a new absence at the clock's current time: left now,
// due back MSYSTINCR hours later (both rounded down to their slot), with the
// person's default comment and contact.
Absence proposed_absence(Env& env, const std::string& comment, const std::string& contact);

// The values a dialog starts from for the current record of the current work
// area: the record's own absence when it is out or unavailable, otherwise the
// proposed values. An empty date or a slot outside 1..288 in the record is
// replaced by the proposed value of that field.
Absence starting_absence(Env& env);

// "12/10/97 Wed": the date in the installation's format, a blank and the
// weekday's first three letters.
std::string date_list_text(const util::Date& date, util::DateFormat format);
// The 90 entries of a date pick list: from 4 days before `date` to 85 days
// after it; the fifth entry is the date itself.
std::vector<std::string> date_list(const util::Date& date, util::DateFormat format);
// A date read back from the first 8 characters of a date text, in the
// two-digit-year window around `today`.
util::Date date_of_text(const std::string& text, util::DateFormat format, const util::Date& today);

// Whether the signed-on person may change the person of the current record
// without typing a code: their own record, alter rights, or a person without
// a code.
bool needs_code(const ProgramState& st, const std::string& name, const std::string& code);
// The typed code against the stored one, both trimmed and upper case, compared
// without early exit.
bool code_matches(const std::string& typed, const std::string& stored);

// The record changes on the current record of the current work area. Each
// locks with REC_LOCK; when the lock fails nothing is written or logged and
// the result is Locked with the text "Record Access Error: USER.DB" (the
// caller decides about the error log). When USER.DB can only be read here,
// the result is Denied, saying so, without a wait. When the record or its index entries
// cannot be written (a full disk, a failing server), the record stays as it
// was, nothing is logged and the result is that error, naming the file.
//
// Check-in: absence fields cleared, USERSTAT "I"; "Checked In " + name.
Status write_check_in(Env& env);
// Check-out or unavailable (`status` "O" or "U"): the six values (times by
// lookup in MSHOW, 0 when none), USERSTAT; "Checked Out " + name with the
// comment. Comment and contact are stored cleaned of control characters.
Status write_check_out(Env& env, const std::string& status, const Absence& absence);

}  // namespace tavlex::status
