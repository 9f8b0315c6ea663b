// tavlexctl DATADIR out NAME [--comment TEXT] [--contact TEXT]
//   [--back HH:MM | --for HOURS] [--unavailable] [--code CODE]:
// checks a person out (or makes them unavailable) from now, as the board's
// check-out button does.
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "status/absence.h"
#include "status_target.h"
#include "store/logs.h"
#include "store/records.h"
#include "util/convert.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

// "HH:MM" or "H:MM" on the 24-hour clock.
bool parse_clock(const std::string& text, int& hour, int& minute) {
  const auto colon = text.find(':');
  // The colon must sit at index 1 or 2 with exactly two characters after it. "9:05" and "09:05"
  // pass; ":05", "123:05" and "9:5" fail.
  if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != colon && (text[i] < '0' || text[i] > '9')) return false;
  hour = std::atoi(text.substr(0, colon).c_str());
  minute = std::atoi(text.substr(colon + 1).c_str());
  // Digits alone cannot be negative, so only the upper bounds are checked: "23:59" passes, "24:00"
  // and "12:60" fail.
  return hour <= 23 && minute <= 59;
}

// A plain decimal number of hours: digits, and a fraction after a point
// ("8", "1.5"). No sign, blanks, exponent or hexadecimal.
bool parse_hours(const std::string& text, double& hours) {
  // Without a point, find gives npos, substr(0, npos) takes the whole text and the fraction
  // defaults to "0".
  const auto point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string("0") : text.substr(point + 1);
  const auto digits = [](const std::string& s) {
    // Each side needs 1 to 9 digits. "1." and ".5" fail on an empty side, and "1.2.3" fails
    // because the fraction holds a point.
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!digits(whole) || !digits(fraction)) return false;
  // The text is already known to be digits with at most one point, so strtod parses all of it.
  hours = std::strtod(text.c_str(), nullptr);
  // At most 24 × 366 = 8784 hours.
  return hours <= 24 * 366;
}

int run_out(const std::string& datadir, Args& args) {
  const std::optional<std::string> comment = args.option("comment");
  const std::optional<std::string> contact = args.option("contact");
  const std::optional<std::string> back = args.option("back");
  const std::optional<std::string> hours_text = args.option("for");
  const bool unavailable = args.flag("unavailable");
  const std::optional<std::string> code = args.option("code");
  // The words are joined with single blanks, trimmed and upper-cased before the lookup.
  const std::string name = name_from_words(args.positional());
  if (!args.finish("out")) return usage("out", "");
  if (name.empty()) return usage("out", "name the person");
  // With neither option, the due-back date and time proposed by proposed_absence stay as they are.
  if (back && hours_text) return usage("out", "give --back or --for, not both");
  int back_hour = 0, back_minute = 0;
  if (back && !parse_clock(*back, back_hour, back_minute)) return usage("out", "--back takes a time HH:MM");
  double hours = 0;
  if (hours_text && !parse_hours(*hours_text, hours))
    return usage("out", "--for takes a number of hours (digits, with a fraction after a point: 8, 1.5)");

  int rc = kOk;
  // On failure find_status_target has already printed the reason and set rc.
  auto target = find_status_target(datadir, name, code, rc);
  if (!target) return rc;
  Env& env = target->caller->env;
  store::Session& db = env.db;

  // The lookup left the session standing on the person's record. Their stored comment and contact
  // seed the proposed absence.
  const store::Person person = store::read_person(db);
  status::Absence a = status::proposed_absence(env, person.comment, person.contact);
  if (comment) a.comment = *comment;
  if (contact) a.contact = *contact;
  const util::LocalTime now = env.clock.now();
  if (back) {
    // A time earlier than now is tomorrow's.
    const bool tomorrow = back_hour * 60 + back_minute < now.hour * 60 + now.minute;
    a.date_back = now.date.add_days(tomorrow ? 1 : 0);
    // The zero-padded "HH:MM" goes to TIMETOCHAR together with the installation's clock setting
    // MSYSTTIME.
    a.time_back = util::TIMETOCHAR(util::PAD2(back_hour) + ":" + util::PAD2(back_minute), env.st.settings.MSYSTTIME);
  } else if (hours_text) {
    // The days_later of the returned clock time is added to today's date, and its hour and minute
    // become the due-back time.
    const status::ClockTime t = status::due_back_clock(now.hour, now.minute, hours);
    a.date_back = now.date.add_days(t.days_later);
    a.time_back = util::TIMETOCHAR(util::PAD2(t.hour) + ":" + util::PAD2(t.minute), env.st.settings.MSYSTTIME);
  }
  // Both statuses write the same absence; only the status code differs.
  const Status written = status::write_check_out(env, unavailable ? status::kUnavailable : status::kOut, a);
  // The done text is printed only when the write succeeded; finish_status_change closes the tables
  // either way.
  return finish_status_change(*target, written, (unavailable ? "Unavailable " : "Checked Out ") + target->name);
}

const Registrar reg({"out",
                     "DATADIR out NAME [--comment TEXT] [--contact TEXT] [--back HH:MM | --for HOURS] "
                     "[--unavailable] [--code CODE]",
                     "Checks NAME out from now, or makes them unavailable with --unavailable, as the\n"
                     "board's check-out button does: the record is locked (six tries over about five\n"
                     "seconds), written, flushed to disk when the installation asks for it, and\n"
                     "\"Checked Out NAME\" goes to the activity log with the comment. Due back at\n"
                     "--back HH:MM (24-hour clock; a time earlier than now is tomorrow's), or after\n"
                     "--for HOURS, else after the installation's default absence length. Comment and\n"
                     "contact default to the person's defaults. A person with a private code can be\n"
                     "changed by someone else only with --code or with alter rights; a wrong or\n"
                     "missing code exits 1 without writing anything. \"--code -\" reads the code from\n"
                     "standard input instead, since a command line can be seen by other users of the\n"
                     "machine. A record held elsewhere, or a write that fails (a full disk), exits 1\n"
                     "without changing the person and writes \"Record Access Error: USER.DB\" to the\n"
                     "error log. An activity entry that cannot be written exits 1 too, after the change.",
                     &run_out});

}  // namespace
}  // namespace tavlex::ctl
