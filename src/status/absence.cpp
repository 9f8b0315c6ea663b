/*
 * Turns the clock, the settings or the stored record into the six absence values, builds the date
 * pick-list texts and reads them back, decides when a code must be typed, and writes check-ins and
 * check-outs. Both writes act on the current record of the current work area. Each checks that the
 * file is writable, takes REC_LOCK, writes the presence, then finish_write flushes, commits if the
 * installation asks for it, and unlocks. A log line follows only when all of that succeeded.
 */
#include "status/absence.h"

#include <cmath>

#include "store/logs.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/convert.h"
#include "util/text.h"

namespace tavlex::status {

namespace {

constexpr int kSlots = 288;
constexpr int kListLength = 90;

std::string clock_text(int hour, int minute) { return util::PAD2(hour) + ":" + util::PAD2(minute); }

}  // namespace

ClockTime due_back_clock(int hour, int minute, double incr) {
  // Stored with two decimals: 0.25, 0.5 and 0.75 are quarter hours, whole
  // numbers are hours. Whatever another client stored is read the same way,
  // as minutes; a negative length proposes the time of leaving.
  long minutes = std::lround(incr * 60.0);
  if (minutes < 0) minutes = 0;
  ClockTime t{hour, minute, 0};
  // For example, 9:50 with incr 1.25 gives 75 minutes: the minute becomes 65 and the hour 10, and
  // the carry below makes it 11:05.
  t.minute += static_cast<int>(minutes % 60);
  t.hour += static_cast<int>(minutes / 60);
  // The minute and the remainder can add up to as much as 118, so at most one carry is needed.
  if (t.minute >= 60) {
    t.hour += 1;
    t.minute -= 60;
  }
  // Hours past midnight become later days: 20:00 with incr 16 reaches hour 36, which is day 1 at
  // 12:00.
  t.days_later = t.hour / 24;
  t.hour %= 24;
  return t;
}

Absence proposed_absence(Env& env, const std::string& comment, const std::string& contact) {
  const util::LocalTime now = env.clock.now();
  const ClockTime back = due_back_clock(now.hour, now.minute, env.st.settings.MSYSTINCR);
  Absence a;
  a.date_left = now.date;
  a.time_left = util::TIMETOCHAR(util::format_hms(now.hour, now.minute, now.second), env.st.settings.MSYSTTIME);
  // The due-back date moves with days_later, so a due-back time past midnight falls on the next
  // date.
  a.date_back = now.date.add_days(back.days_later);
  a.time_back = util::TIMETOCHAR(clock_text(back.hour, back.minute), env.st.settings.MSYSTTIME);
  a.comment = util::rtrim(comment);
  a.contact = util::rtrim(contact);
  return a;
}

Absence starting_absence(Env& env) {
  const store::Person person = store::read_person(env.db);
  Absence proposed = proposed_absence(env, person.comment, person.contact);
  const store::Presence& p = person.presence;
  const std::string stat = util::upper(util::trim(p.status));
  // The status is trimmed and upper-cased first, so " o" counts as out. Any status other than out
  // or unavailable, including in or blank, gets the proposed values.
  if (stat != kOut && stat != kUnavailable) return proposed;

  auto slot_text = [&](int slot, const std::string& fallback) {
    // Slot 0 or any number outside 1..kSlots takes the proposed text for that field instead of a
    // lookup in MSHOW.
    return slot >= 1 && slot <= kSlots ? util::NUMBTOCHAR(slot, env.st.MSHOW) : fallback;
  };
  Absence a;
  a.date_left = p.date_left;
  if (a.date_left.empty()) a.date_left = proposed.date_left;
  a.time_left = slot_text(p.time_left, proposed.time_left);
  a.date_back = p.date_back;
  if (a.date_back.empty()) a.date_back = proposed.date_back;
  a.time_back = slot_text(p.time_back, proposed.time_back);
  // The comment and contact come from the record's absence, not from the person's default comment
  // and contact used in the proposal.
  a.comment = util::rtrim(p.comments);
  a.contact = util::rtrim(p.contacts);
  return a;
}

std::string date_list_text(const util::Date& date, util::DateFormat format) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // An empty date gets four blanks where " Ddd" would stand, so every text has the same width.
  if (date.empty()) return util::date_to_text(date, format) + "    ";
  // 1 January 1970 was a Thursday.
  const long long wd = ((date.days() % 7) + 7 + 4) % 7;
  return util::date_to_text(date, format) + " " + kDays[wd];
}

std::vector<std::string> date_list(const util::Date& date, util::DateFormat format) {
  std::vector<std::string> out;
  out.reserve(kListLength);
  // Offsets run from -4 to 85, so entry 5 (i = 5) has offset 0.
  for (int i = 1; i <= kListLength; ++i) out.push_back(date_list_text(date.add_days(i - 5), format));
  return out;
}

util::Date date_of_text(const std::string& text, util::DateFormat format, const util::Date& today) {
  // Only the first 8 characters are read, which drops the weekday: "12/10/97 Wed" is read as
  // "12/10/97".
  return util::text_to_date(std::string_view(text).substr(0, 8), format, today);
}

bool needs_code(const ProgramState& st, const std::string& name, const std::string& code) {
  // The result is true only when the record is someone else's, the signed-on person has no alter
  // rights, and the stored code is not blank.
  if (util::same_name(name, st.user.MUSERNAME)) return false;
  if (st.user.MUSERALTA) return false;
  return !util::trim(code).empty();
}

bool code_matches(const std::string& typed, const std::string& stored) {
  return util::equal_constant_time(util::upper(util::trim(typed)), util::upper(util::trim(stored)));
}

namespace {

constexpr const char* kRecordError = "Record Access Error: USER.DB";

// Writes the record (and flushes it to disk when the installation asks for
// it), then releases the lock; the write's failure as the result, saying
// whether the record is as it was or written but perhaps not on disk.
Status finish_write(Env& env, Status s) {
  // The flush runs only after a successful write, so a failure from either step carries the "as it
  // was" note.
  if (s) s = env.db.flush();
  if (!s) {
    s = make_error(s.error().code, s.error().message + "; the record is as it was");
  } else if (env.st.settings.MSYSTBUFF) {
    if (Status c = env.db.commit(); !c)
      s = make_error(c.error().code, c.error().message + "; the change is written but may not be on the disk");
  }
  // Every path unlocks, whether the write succeeded or not. Callers call this only after REC_LOCK
  // has succeeded.
  env.db.unlock();
  return s;
}

}  // namespace

Status write_check_in(Env& env) {
  store::Session& db = env.db;
  // The name is read before anything is written and goes into the log line.
  const std::string name = util::trim(store::read_name(db));
  // The writable check comes before the lock, so a read-only board is refused without waiting for
  // a lock.
  if (Status w = store::writable(db, store::kUserFile); !w) return w;
  if (!store::REC_LOCK(env)) return make_error(ErrorCode::Locked, kRecordError);
  const Status s = finish_write(env, store::write_presence(db, store::checked_in()));
  if (!s) return s;
  // This log line is written only after the write and its flush succeeded.
  store::LOGACTY(env, "Checked In " + name);
  return {};
}

Status write_check_out(Env& env, const std::string& status, const Absence& absence) {
  store::Session& db = env.db;
  const std::string name = util::trim(store::read_name(db));
  if (Status w = store::writable(db, store::kUserFile); !w) return w;
  if (!store::REC_LOCK(env)) return make_error(ErrorCode::Locked, kRecordError);
  // Whatever the dialog or the command line gave, no control character is stored.
  const std::string comment = util::clean_text(absence.comment);
  const store::Presence out{status,
                            absence.date_left,
                            util::slot_of_text(absence.time_left, env.st.MSHOW),
                            absence.date_back,
                            util::slot_of_text(absence.time_back, env.st.MSHOW),
                            comment,
                            util::clean_text(absence.contact)};
  const Status s = finish_write(env, store::write_presence(db, out));
  if (!s) return s;
  // The log carries the cleaned comment, trimmed.
  store::LOGACTY(env, "Checked Out " + name, util::trim(comment));
  return {};
}

}  // namespace tavlex::status
