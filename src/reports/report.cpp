// The four report kinds, their column values and the page layout.
#include "reports/report.h"

#include <cmath>

#include "util/convert.h"
#include "util/text.h"

namespace tavlex::reports {

namespace {

// kind_def indexes this table by the enum's value, so its order must stay Tvlx, Acty, Errs, User.
const std::array<KindDef, 4>& kinds() {
  static const std::array<KindDef, 4> k = {{
      {Kind::Tvlx,
       "TVLX",
       "In-Out Listing",
       "TVLX.LOG",
       true,
       {{{"Name", 30, 64}, {"Checked Out", 19, 19}, {"Due Back", 19, 19}, {"Comment", 30, 40}, {"Contact", 30, 40}}}},
      {Kind::Acty,
       "ACTY",
       "Activity Log",
       "ACTIVITY.LOG",
       false,
       {{{"App", 3, 3},
         {"Description", 40, 50},
         {"Date/Time", 18, 18},
         {"User Name", 40, 64},
         {"Check-Out Comments", 40, 40}}}},
      {Kind::Errs,
       "ERRS",
       "Error Log",
       "ERROR.LOG",
       false,
       {{{"App", 3, 3}, {"Description", 40, 50}, {"Date", 8, 8}, {"Time", 7, 7}, {"User Name", 48, 64}}}},
      {Kind::User,
       "USER",
       "User Log",
       "USER.LOG",
       false,
       {{{"User Name", 48, 64}, {"Admn", 4, 4}, {"Date", 8, 8}, {"Time", 7, 7}, {"Total", 5, 5}}}},
  }};
  return k;
}

// "09:00 AM  06/05 Mon": the slot text, two blanks, the first five characters
// of the date text, one blank, the first three letters of the weekday. A slot
// outside the table shows as blanks; an empty date shows as blanks for the
// date and the weekday, as the listing shows it.
std::string when_text(int slot, const util::Date& date, const ProgramState& st) {
  // A slot that gives no text becomes 8 blanks. An empty date gives 11 blanks, covering the two
  // blanks, the five date characters, one blank and three weekday letters.
  std::string slot_text = util::NUMBTOCHAR(slot, st.MSHOW);
  if (slot_text.empty()) slot_text = std::string(8, ' ');
  if (date.empty()) return slot_text + std::string(11, ' ');
  const std::string date_text = util::date_to_text(date, st.date_format).substr(0, 5);
  const std::string day = util::padr(weekday_name(date).substr(0, 3), 3);
  return slot_text + "  " + date_text + " " + day;
}

// The status counts as in only when it is "I" after trimming.
bool is_in(const store::Presence& p) { return util::trim(p.status) == "I"; }

std::string date_text(const util::Date& date, const ProgramState& st) {
  return util::date_to_text(date, st.date_format);
}

std::string time_text(const std::string& time, const ProgramState& st) {
  return util::TWELVE(time, st.settings.MSYSTTIME);
}

// The board's columns: name, gone, due back, comment, contact.
Values board_values(std::string name, const store::Presence& at, const ProgramState& st) {
  // For a person who is in, the gone and due-back columns are empty, while comment and contact are
  // still shown.
  const bool in = is_in(at);
  return {std::move(name), in ? std::string() : when_text(at.time_left, at.date_left, st),
          in ? std::string() : when_text(at.time_back, at.date_back, st), at.comments, at.contacts};
}

}  // namespace

const KindDef& kind_def(Kind kind) { return kinds()[static_cast<std::size_t>(kind)]; }

// Exact, case-sensitive comparison against the four codes.
std::optional<Kind> kind_from_code(std::string_view code) {
  for (const KindDef& k : kinds())
    if (code == k.code) return k.kind;
  return std::nullopt;
}

Widths default_widths(Kind kind) {
  Widths w{};
  for (std::size_t i = 0; i < 5; ++i) w[i] = kind_def(kind).columns[i].default_width;
  return w;
}

Widths full_widths(Kind kind) {
  Widths w{};
  for (std::size_t i = 0; i < 5; ++i) w[i] = kind_def(kind).columns[i].full_width;
  return w;
}

std::string weekday_name(const util::Date& date) {
  static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  if (date.empty()) return {};
  // 1970-01-01 was a Thursday.
  std::int64_t w = (date.days() + 4) % 7;
  // Before 1970 the remainder is negative; day -1 gives 3, Wednesday.
  if (w < 0) w += 7;
  return names[w];
}

Values column_values(Kind kind, const RecordFields& rec, const ProgramState& st) {
  switch (kind) {
    case Kind::Tvlx:
      return board_values(rec.name(), rec.presence(), st);
    case Kind::Acty: {
      const store::LogEntry e = rec.log_entry(store::LogKind::Activity);
      // Date and time share one column, joined with " @ ".
      return {e.program, e.text, date_text(e.date, st) + " @ " + time_text(e.time, st), e.user, e.comments};
    }
    case Kind::Errs: {
      const store::LogEntry e = rec.log_entry(store::LogKind::Error);
      return {e.program, e.text, date_text(e.date, st), time_text(e.time, st), e.user};
    }
    case Kind::User: {
      const store::Person p = rec.person();
      // Sign-ons are rounded half away from zero, so 12.5 shows as 13.
      return {p.name, p.admin ? "Yes" : "No", date_text(p.last_date, st), time_text(p.last_time, st),
              std::to_string(static_cast<long long>(std::llround(p.sign_ons)))};
    }
  }
  // Reached only for a Kind value outside the four cases.
  return {};
}

Values fit_values(Kind kind, const RecordFields& rec, const ProgramState& st) {
  if (kind != Kind::Tvlx) return column_values(kind, rec, st);
  const store::Presence at = rec.presence();
  Values v = board_values(rec.name(), at, st);
  if (is_in(at)) v[3].clear(), v[4].clear();
  return v;
}

std::string cut(std::string_view value, int width) {
  if (width <= 0) return {};
  // char_bytes gives the byte length of the first width characters, so a multi-byte character is
  // never split. Example: "Zoë Smith" with width 3 keeps "Zoë", four bytes. A width of zero or
  // less gives an empty string.
  return std::string(value.substr(0, util::char_bytes(value, static_cast<std::size_t>(width))));
}

std::string fill(std::string_view value, int width) {
  std::string out = cut(value, width);
  const std::size_t chars = util::char_count(out);
  // Padding counts characters, not bytes.
  if (width > 0 && chars < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - chars, ' ');
  return out;
}

PageLayout page_layout(const FontMetrics& body, const Widths& widths) {
  PageLayout p;
  p.h = body.line_height;
  // The average width in twentieths of a point (whole), divided by 16.
  p.pitch = std::round(body.average_width * 20) / 16.0;
  p.x[0] = kLeft;
  // Each column starts one width times the pitch, plus the 12-point gap, after the previous one.
  // Example: Name width 30 gives 10 + 30 × 4.4375 + 12 = 155.125.
  for (std::size_t k = 0; k + 1 < 5; ++k) p.x[k + 1] = p.x[k] + widths[k] * p.pitch + kColumnGap;
  p.header_row = kColumnRow - p.h;
  return p;
}

Report new_report(const ProgramState& st, Kind kind) {
  const KindDef& def = kind_def(kind);
  // The headings are the system name and the kind's title, each padded to 40 characters; the file
  // name is padded to 64.
  Report r{kind, default_widths(kind), util::padr(st.settings.MSYSTNAME, 40), util::padr(def.title, 40),
           util::padr(def.default_file, 64)};
  return r;
}

}  // namespace tavlex::reports
