// The four report kinds, their column values and the page layout.
#include "reports/report.h"

#include <cmath>

#include "util/convert.h"
#include "util/text.h"

namespace tavlex::reports {

namespace {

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
std::string when_text(const RecordFields& rec, std::string_view slot_field, std::string_view date_field,
                      const ProgramState& st) {
  const double slot = rec.n(slot_field);
  std::string slot_text = util::NUMBTOCHAR(static_cast<int>(slot), st.MSHOW);
  if (slot_text.empty()) slot_text = std::string(8, ' ');
  const util::Date date = rec.d(date_field);
  if (date.empty()) return slot_text + std::string(11, ' ');
  const std::string date_text = util::date_to_text(date, st.date_format).substr(0, 5);
  const std::string day = util::padr(weekday_name(date).substr(0, 3), 3);
  return slot_text + "  " + date_text + " " + day;
}

bool is_in(const RecordFields& rec) { return util::trim(rec.c("USERSTAT")) == "I"; }

std::string date_text(const RecordFields& rec, std::string_view field, const ProgramState& st) {
  return util::date_to_text(rec.d(field), st.date_format);
}

std::string time_text(const RecordFields& rec, std::string_view field, const ProgramState& st) {
  return util::TWELVE(rec.c(field), st.settings.MSYSTTIME);
}

}  // namespace

const KindDef& kind_def(Kind kind) { return kinds()[static_cast<std::size_t>(kind)]; }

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
  if (w < 0) w += 7;
  return names[w];
}

Values column_values(Kind kind, const RecordFields& rec, const ProgramState& st) {
  switch (kind) {
    case Kind::Tvlx: {
      const bool in = is_in(rec);
      return {rec.c("USERNAME"), in ? std::string() : when_text(rec, "TIMELEFT", "DATELEFT", st),
              in ? std::string() : when_text(rec, "TIMEBACK", "DATEBACK", st), rec.c("COMMENTS"), rec.c("CONTACTS")};
    }
    case Kind::Acty:
      return {rec.c("SYSTTYPE"), rec.c("ACTYNAME"),
              date_text(rec, "ACTYDATE", st) + " @ " + time_text(rec, "ACTYTIME", st), rec.c("USERNAME"),
              rec.c("COMMENTS")};
    case Kind::Errs:
      return {rec.c("SYSTTYPE"), rec.c("ERRSNAME"), date_text(rec, "ERRSDATE", st), time_text(rec, "ERRSTIME", st),
              rec.c("USERNAME")};
    case Kind::User: {
      const double logs = rec.n("USERLOGS");
      return {rec.c("USERNAME"), rec.l("USERADMN") ? "Yes" : "No", date_text(rec, "USERDATE", st),
              time_text(rec, "USERTIME", st), std::to_string(static_cast<long long>(std::llround(logs)))};
    }
  }
  return {};
}

Values fit_values(Kind kind, const RecordFields& rec, const ProgramState& st) {
  Values v = column_values(kind, rec, st);
  if (kind == Kind::Tvlx && is_in(rec)) v[3].clear(), v[4].clear();
  return v;
}

std::string cut(std::string_view value, int width) {
  if (width <= 0) return {};
  return std::string(value.substr(0, util::char_bytes(value, static_cast<std::size_t>(width))));
}

std::string fill(std::string_view value, int width) {
  std::string out = cut(value, width);
  const std::size_t chars = util::char_count(out);
  if (width > 0 && chars < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - chars, ' ');
  return out;
}

PageLayout page_layout(const FontMetrics& body, const Widths& widths) {
  PageLayout p;
  p.h = body.line_height;
  // The average width in twentieths of a point (whole), divided by 16.
  p.pitch = std::round(body.average_width * 20) / 16.0;
  p.x[0] = kLeft;
  for (std::size_t k = 0; k + 1 < 5; ++k) p.x[k + 1] = p.x[k] + widths[k] * p.pitch + kColumnGap;
  p.header_row = kColumnRow - p.h;
  return p;
}

Report new_report(const ProgramState& st, Kind kind) {
  const KindDef& def = kind_def(kind);
  Report r{kind, default_widths(kind), util::padr(st.settings.MSYSTNAME, 40), util::padr(def.title, 40),
           util::padr(def.default_file, 64)};
  return r;
}

}  // namespace tavlex::reports
