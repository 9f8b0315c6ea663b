/*
 * Holds a date as a day count from 1970-01-01, with INT64_MIN marking the empty date, and converts
 * between the day count and year, month and day with the civil-calendar formulas below, for years
 * 1 to 9999 only. On top of that are the D-field form YYYYMMDD and six display formats. Each
 * format's picture puts the two-digit parts at offsets 0, 3 and 6 and the separators at offsets 2
 * and 5. text_to_date reads a two-digit year within a 100-year window around a given current date.
 */
#include "util/date.h"

#include <cstdio>

namespace tavlex::util {

namespace {

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian calendar).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day falls at the end of the year: January and
  // February count as part of the year before.
  y -= m <= 2;
  // An era is a 400-year cycle of 146097 days; the subtraction makes the division round down for
  // negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1: March gives 0 and January (m + 9 = 10) gives (1530 + 2)
  // / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The constant offset makes 1970-01-01 give 0. For example, 2000-03-01 has era 5 and doe 0,
  // giving 5 * 146097 - 719468 = 11017.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Removes the leap days within the era before dividing by 365, giving the year of the era, 0 to
  // 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 were counted in the March-based year before, so they move forward one civil
  // year.
  year = static_cast<int>(y + (month <= 2));
}

bool two_digits(std::string_view s, std::size_t pos, int& out) {
  // Both characters must be digits, so blanks or a short text fail.
  if (pos + 2 > s.size()) return false;
  const char a = s[pos], b = s[pos + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  out = (a - '0') * 10 + (b - '0');
  return true;
}

}  // namespace

// For example, 1900 is not a leap year and 2000 is.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

Date Date::from_ymd(int year, int month, int day) {
  // A day that does not exist, such as 2023-02-29, gives the empty date.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return Date{};
  Date d;
  d.days_ = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return d;
}

Date Date::from_days(std::int64_t days_since_1970) {
  Date d;
  d.days_ = days_since_1970;
  // The range check goes through year(); counts that fall outside years 1 to 9999 give the empty
  // date.
  if (d.year() < 1 || d.year() > 9999) return Date{};
  return d;
}

int Date::year() const {
  if (empty()) return 0;
  int y, m, d;
  civil_from_days(days_, y, m, d);
  return y;
}

int Date::month() const {
  if (empty()) return 0;
  int y, m, d;
  civil_from_days(days_, y, m, d);
  return m;
}

int Date::day() const {
  if (empty()) return 0;
  int y, m, d;
  civil_from_days(days_, y, m, d);
  return d;
}

std::string Date::dtos() const {
  if (empty()) return std::string(8, ' ');
  int y, m, d;
  civil_from_days(days_, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

Date Date::from_dtos(std::string_view text) {
  // Eight blanks fail the digit test and so give the empty date; "19991231" gives 1999-12-31.
  if (text.size() < 8) return Date{};
  int c, y, m, d;
  if (!two_digits(text, 0, c) || !two_digits(text, 2, y) || !two_digits(text, 4, m) || !two_digits(text, 6, d))
    return Date{};
  return from_ymd(c * 100 + y, m, d);
}

DateFormat date_format_from_code(std::string_view code) {
  if (code == "AN") return DateFormat::Ansi;
  if (code == "BR") return DateFormat::British;
  if (code == "FR") return DateFormat::French;
  if (code == "GE") return DateFormat::German;
  if (code == "IT") return DateFormat::Italian;
  // "US" and any other unknown code fall through to American.
  return DateFormat::American;
}

const char* date_format_picture(DateFormat format) {
  switch (format) {
    case DateFormat::American:
      return "mm/dd/yy";
    case DateFormat::Ansi:
      return "yy.mm.dd";
    case DateFormat::British:
    case DateFormat::French:
      return "dd/mm/yy";
    case DateFormat::German:
      return "dd.mm.yy";
    case DateFormat::Italian:
      return "dd-mm-yy";
  }
  // Reached only for a value outside the listed enumerators.
  return "mm/dd/yy";
}

std::string date_to_text(const Date& date, DateFormat format) {
  std::string out = date_format_picture(format);
  int y = 0, m = 0, d = 0;
  if (!date.empty()) {
    y = date.year() % 100;
    m = date.month();
    d = date.day();
  }
  // i takes the values 0, 3 and 6, and the picture's letter there selects the part; the year keeps
  // only its last two digits.
  for (std::size_t i = 0; i + 1 < out.size(); i += 3) {
    const char kind = out[i];
    const int v = kind == 'y' ? y : kind == 'm' ? m : d;
    // The empty date keeps the separators and blanks the digits.
    if (date.empty()) {
      out[i] = out[i + 1] = ' ';
    } else {
      out[i] = static_cast<char>('0' + v / 10);
      out[i + 1] = static_cast<char>('0' + v % 10);
    }
  }
  return out;
}

Date text_to_date(std::string_view text, DateFormat format, const Date& today) {
  const std::string picture = date_format_picture(format);
  if (text.size() < picture.size()) return Date{};
  int y = -1, m = -1, d = -1;
  for (std::size_t i = 0; i + 1 < picture.size(); i += 3) {
    int v;
    // Blanks are not digits, so a blank text gives the empty date here.
    if (!two_digits(text, i, v)) return Date{};
    const char kind = picture[i];
    (kind == 'y' ? y : kind == 'm' ? m : d) = v;
  }
  // The separators must be the format's own.
  for (std::size_t i = 2; i < picture.size(); i += 3)
    if (text[i] != picture[i]) return Date{};
  // Without a current date, the window is centred on 2000.
  const int current = today.empty() ? 2000 : today.year();
  const int low = current - 50;  // the window is [current - 50, current + 49]
  // With current year 2024, low is 1974: "73" gives 1973, which is below low, so 2073; "74" gives
  // 1974.
  int year = (low / 100) * 100 + y;
  if (year < low) year += 100;
  // A month or day that is not real, such as 02/30, gives the empty date.
  return Date::from_ymd(year, m, d);
}

}  // namespace tavlex::util
