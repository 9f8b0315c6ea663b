/*
 * Decides whether an absent person is past their due-back time, and turns stored dates and
 * five-minute slots into ISO date-time text. Both overdue overloads come down to one test on
 * status, due-back date and slot. person_facts reads a person record, converts its left and
 * due-back values with iso_date_time, and applies that same test. Every caller therefore judges
 * overdue the same way.
 */
#include "shell/overdue.h"

#include <cstdio>

#include "util/text.h"

namespace tavlex::shell {

namespace {

constexpr int kSlots = 288;  // five-minute slots of a day

// Only out and unavailable count as absent; the callers trim the status first, so padded stored
// values still match.
bool absent(const std::string& status) { return status == "O" || status == "U"; }

std::string iso(const util::Date& date, int hour, int minute, int second) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(), date.day(), hour, minute,
                second);
  return buf;
}

}  // namespace

bool overdue(const std::string& status, const util::Date& back, int back_slot, const util::LocalTime& now,
             const ProgramState& st) {
  // While automatic check-in is on, nobody is ever overdue, whatever the times.
  if (st.settings.MSYSTAUTO || !absent(util::trim(status))) return false;
  if (back.empty() || back_slot < 1 || back_slot > kSlots) return false;
  // Slots count from 1 at midnight: 09:07 gives 9*12 + 7/5 + 1 = 110, the slot that began at
  // 09:05, so a person due in slot 110 is overdue from 09:05 on.
  const int now_slot = now.hour * 12 + now.minute / 5 + 1;
  return back < now.date || (back == now.date && back_slot <= now_slot);
}

bool overdue(const ListingRow& row, const util::LocalTime& now, const ProgramState& st) {
  return overdue(row.status, row.back, row.back_slot, now, st);
}

std::string overdue_since(const ListingRow& row) { return "Overdue since " + util::trim(row.text[3]); }

std::optional<std::string> iso_date_time(const util::Date& date, int slot) {
  if (date.empty() || slot < 1 || slot > kSlots) return std::nullopt;
  // Slot 1 starts at 00:00 and slot 288 at 23:55; slot 110 gives 545 minutes, that is 09:05:00.
  const int minutes = (slot - 1) * 5;
  return iso(date, minutes / 60, minutes % 60, 0);
}

std::optional<std::string> iso_date_time(const util::Date& date, const std::string& clock_time) {
  if (date.empty()) return std::nullopt;
  int h = 0, m = 0, s = 0;
  const std::string t = util::trim(clock_time);
  // If fewer than two numbers are read, as with "9h", the time falls back to midnight; a missing
  // seconds field keeps its 0, so "14:30" gives 14:30:00.
  if (!t.empty() && std::sscanf(t.c_str(), "%d:%d:%d", &h, &m, &s) < 2) h = m = s = 0;
  return iso(date, h, m, s);
}

PersonFacts person_facts(const store::PersonRows::Row& record, const util::LocalTime& now, const ProgramState& st) {
  PersonFacts p;
  p.name = util::trim(record.name());
  p.status = util::trim(record.status());
  // A person who is in leaves every other fact empty and overdue false.
  if (p.status == "I") return p;
  const util::Date back = record.date_back();
  const int back_slot = record.time_back();
  p.left = iso_date_time(record.date_left(), record.time_left());
  p.due_back = iso_date_time(back, back_slot);
  p.comment = util::trim(record.comments());
  p.contact = util::trim(record.contacts());
  p.overdue = overdue(p.status, back, back_slot, now, st);
  return p;
}

}  // namespace tavlex::shell
