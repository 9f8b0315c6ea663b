// Calendar dates as the tables store them (D fields, YYYYMMDD or blank) and as
// the board shows them (8-character texts in the installation's date format).
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlex::util {

// A calendar date, or the empty date. Ordered; the empty date sorts first.
class Date {
 public:
  Date() = default;                                    // the empty date
  static Date from_ymd(int year, int month, int day);  // empty when not a real date
  static Date from_days(std::int64_t days_since_1970);

  bool empty() const { return days_ == kEmpty; }
  int year() const;
  int month() const;
  int day() const;
  std::int64_t days() const { return days_; }  // days since 1970-01-01
  Date add_days(std::int64_t n) const { return empty() ? Date{} : from_days(days_ + n); }

  // "YYYYMMDD", or 8 blanks for the empty date: the D field's bytes.
  std::string dtos() const;
  // Reads a D field's bytes; blanks or anything that is not a real date give the empty date.
  static Date from_dtos(std::string_view text);

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;

 private:
  static constexpr std::int64_t kEmpty = INT64_MIN;
  std::int64_t days_ = kEmpty;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);

// The six date display formats of the system setup.
enum class DateFormat { American, Ansi, British, French, German, Italian };

// "US", "AN", "BR", "FR", "GE", "IT"; any other code gives American.
DateFormat date_format_from_code(std::string_view code);
// The format's picture: "mm/dd/yy", "yy.mm.dd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy".
const char* date_format_picture(DateFormat format);

// A date as its 8-character text; the empty date gives the picture with blanks
// for the digits ("  /  /  ").
std::string date_to_text(const Date& date, DateFormat format);

// An 8-character text back to a date. The two-digit year is read in the window
// from 50 years before `today`'s year to 49 years after it. An empty, blank or
// invalid text gives the empty date. Only the first 8 characters are read.
Date text_to_date(std::string_view text, DateFormat format, const Date& today);

}  // namespace tavlex::util
