/*
 * Runs the board's three status commands. Each starts with begin(), which stops the listing timer,
 * clears the search text, selects the user area and refuses when the area is closed or read-only.
 * The pick-list and typed commands then check the code, show a dialog, go back to the saved record
 * and write through write_check_in or write_check_out. Finally own_icon refreshes the signed-on
 * person's icon. end() (or its steps inlined in INOUTQIK) lets pending messages through,
 * re-synchronises and focuses the listing, and restarts the timer. Write failures go through
 * failed().
 */
#include "status/check_inout.h"

#include "store/logs.h"
#include "store/people.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::status {

namespace {

constexpr const char* kRecordError = "Record Access Error: USER.DB";

// The stop box's text for a change that could not be written.
std::string write_failure_text(const Error& e) { return "The change of status could not be saved.\n\n" + e.message; }

bool is_absent(const store::Session& db) {
  const std::string stat = util::upper(util::trim(store::read_status(db)));
  // The status is trimmed and upper-cased, then compared with "O" and "U".
  return stat == kOut || stat == kUnavailable;
}

}  // namespace

std::string choice_status(Choice c) {
  switch (c) {
    case Choice::In:
      return kIn;
    case Choice::Unavailable:
      return kUnavailable;
    case Choice::Out:
      return kOut;
    case Choice::NoChange:
      break;
  }
  return "";
}

bool CheckInOut::begin() {
  listing_.INOUTTMR(false);
  env_.st.shell.CSEEK.clear();
  listing_.redraw_seek();
  env_.db.select(store::kUserArea);
  // A closed area ends the command with no message.
  if (!env_.db.used()) return false;
  // Refused before any dialog when no change can be made here.
  if (Status w = store::writable(env_.db, store::kUserFile); !w) {
    boxes_.stop(w.error().message);
    return false;
  }
  return true;
}

void CheckInOut::end() {
  env_.pump.process_pending_events();
  listing_.restabilise();
  listing_.focus();
  listing_.INOUTTMR(true);
}

bool CheckInOut::code_check() {
  const store::Person p = store::read_person(env_.db);
  if (!needs_code(env_.st, p.name, p.code)) return true;
  const std::optional<std::string> typed = dialogs_.private_code();
  // A refused code dialog (no value) ends the command just as a wrong code does.
  return typed && code_matches(*typed, p.code);
}

void CheckInOut::own_icon(const std::string& name) {
  // Only the signed-on person's own record updates CMYSTAT, and it reads the status as written.
  if (!util::same_name(name, env_.st.user.MUSERNAME)) return;
  env_.st.shell.CMYSTAT = util::trim(store::read_status(env_.db));
  listing_.status_icon_update();
}

void CheckInOut::failed(const Status& s, bool log_locked) {
  if (s) return;
  if (s.error().code == ErrorCode::Denied) {
    // A board that can only be read here: nothing to log, and nowhere to log it.
    boxes_.stop(s.error().message);
    return;
  }
  const bool locked = s.error().code == ErrorCode::Locked;
  // A lock held by another workstation is logged only when log_locked is set and is never shown in
  // a box. Any other error is both logged and shown.
  if (locked && !log_locked) return;
  store::LOGERRS(env_, kRecordError);
  if (!locked) boxes_.stop(write_failure_text(s.error()));
}

void CheckInOut::apply(Choice choice, const Absence& values) {
  // NoChange writes nothing and leaves s as default-constructed.
  Status s;
  if (choice == Choice::In)
    s = write_check_in(env_);
  else if (choice == Choice::Out || choice == Choice::Unavailable)
    s = write_check_out(env_, choice_status(choice), values);
  failed(s, true);
}

void CheckInOut::INOUTUSR() {
  // With no current record (eof) the command ends before any dialog.
  if (!begin() || env_.db.eof()) return end();
  store::Session& db = env_.db;
  const std::string name = store::read_name(db);
  // The record number is kept so that, after the dialog, the area and record can be set back and
  // the write lands on the person the dialog was shown for.
  const std::uint32_t recno = db.recno();
  if (!code_check()) return end();

  const Absence start = starting_absence(env_);
  const util::DateFormat fmt = env_.st.date_format;
  ListRequest req;
  req.title = util::trim(name);
  req.left_dates = date_list(start.date_left, fmt);
  req.back_dates = date_list(start.date_back, fmt);
  req.MSHOW = &env_.st.MSHOW;
  req.values = {date_list_text(start.date_left, fmt),
                start.time_left,
                date_list_text(start.date_back, fmt),
                start.time_back,
                start.comment,
                start.contact};
  // The flag uses the record's own status, read before the dialog.
  req.out = is_absent(db);
  req.format = fmt;
  req.today = env_.clock.today();
  const ListAnswer ans = dialogs_.pick(req);

  db.select(store::kUserArea);
  db.go_to(recno);
  // Today is read after the dialog closes and sets the two-digit-year window for the date texts.
  const util::Date today = env_.clock.today();
  const Absence values{date_of_text(ans.values.date_left, fmt, today),
                       ans.values.time_left,
                       date_of_text(ans.values.date_back, fmt, today),
                       ans.values.time_back,
                       ans.values.comment,
                       ans.values.contact};
  apply(ans.choice, values);
  own_icon(name);
  end();
}

void CheckInOut::INOUTMAN() {
  if (!begin() || env_.db.eof()) return end();
  store::Session& db = env_.db;
  const std::string name = store::read_name(db);
  const std::uint32_t recno = db.recno();
  if (!code_check()) return end();

  TypedRequest req;
  req.title = util::trim(name);
  req.format = env_.st.date_format;
  req.clock = env_.st.settings.MSYSTTIME;
  req.today = env_.clock.today();
  req.MSHOW = &env_.st.MSHOW;
  req.values = starting_absence(env_);
  req.out = is_absent(db);
  const TypedAnswer ans = dialogs_.typed(req);

  db.select(store::kUserArea);
  db.go_to(recno);
  apply(ans.choice, ans.values);
  own_icon(name);
  end();
}

void CheckInOut::INOUTQIK(const std::string& name) {
  if (!begin()) return end();
  store::Session& db = env_.db;
  // The index order and record are saved before the seek in order 1. The order is restored right
  // after, so the listing keeps its own order.
  const int order = db.index_ord();
  const std::uint32_t recno = db.recno();
  db.set_order(1);
  // The whole key: a soft seek of a shorter text would stop on a longer name
  // that begins with it.
  const bool found = db.seek(store::person_key(name), true);
  db.set_order(order);
  if (!found) {
    // Deleted on another workstation since the sign-on: said, not ignored.
    db.go_to(recno);
    boxes_.stop(store::person_gone_text(name));
  } else {
    const store::Person p = store::read_person(db);
    // Only "O" toggles to in. An unavailable or checked-in person is checked out with freshly
    // proposed values.
    if (util::upper(util::trim(p.presence.status)) == kOut) {
      // With log_locked false, a lock held elsewhere is dropped without a log line or a box.
      failed(write_check_in(env_), false);
    } else {
      const Absence a = proposed_absence(env_, p.comment, p.contact);
      failed(write_check_out(env_, kOut, a), false);
    }
    // The record found is the named person's, so CMYSTAT is updated without own_icon's name check.
    env_.st.shell.CMYSTAT = util::trim(store::read_status(db));
    listing_.status_icon_update();
  }
  env_.pump.process_pending_events();
  listing_.restabilise();
  listing_.focus();
  listing_.INOUTTMR(true);
}

}  // namespace tavlex::status
