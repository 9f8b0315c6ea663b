/*
 * Tests the Date value: which dates are valid, day arithmetic, and the 8-character DTOS form. It
 * also tests text formats chosen by country code, with a two-digit year read inside a window
 * around a given "today", and FakeClock's simulated sleep. kToday is fixed, so the window results
 * never depend on the real date.
 */
#include "util/date.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "util/clock.h"

namespace tavlex::util {
namespace {

const Date kToday = Date::from_ymd(2026, 12, 12);

// Invalid dates, such as 29 February 2027 or month 13, are empty. Day 0 is 1970-01-01. The empty
// date sorts before any real one, and adding days to it leaves it empty.
TEST(Date, CivilArithmetic) {
  EXPECT_TRUE(Date{}.empty());
  EXPECT_TRUE(Date::from_ymd(2027, 2, 29).empty());
  EXPECT_TRUE(Date::from_ymd(2026, 13, 1).empty());
  EXPECT_FALSE(Date::from_ymd(2028, 2, 29).empty());
  EXPECT_EQ(Date::from_ymd(2026, 12, 31).add_days(1), Date::from_ymd(2027, 1, 1));
  EXPECT_EQ(Date::from_ymd(2024, 2, 28).add_days(1), Date::from_ymd(2024, 2, 29));
  EXPECT_EQ(Date::from_ymd(2000, 3, 1).add_days(-1), Date::from_ymd(2000, 2, 29));
  EXPECT_EQ(Date::from_ymd(1970, 1, 1).days(), 0);
  EXPECT_LT(Date{}, Date::from_ymd(1980, 1, 1));
  EXPECT_TRUE(Date{}.add_days(3).empty());
}

// A date is stored as "YYYYMMDD", and the empty date as eight spaces. from_dtos gives the empty
// date for blanks, for an impossible day and for short text.
TEST(Date, FieldBytes) {
  EXPECT_EQ(Date::from_ymd(2026, 1, 5).dtos(), "20260105");
  EXPECT_EQ(Date{}.dtos(), "        ");
  EXPECT_EQ(Date::from_dtos("19800101"), Date::from_ymd(1980, 1, 1));
  EXPECT_TRUE(Date::from_dtos("        ").empty());
  EXPECT_TRUE(Date::from_dtos("20260230").empty());
  EXPECT_TRUE(Date::from_dtos("2026").empty());
}

TEST(DateFormat, CodesAndPictures) {
  const struct {
    const char* code;
    const char* picture;
  } cases[] = {
      {"US", "mm/dd/yy"}, {"AN", "yy.mm.dd"}, {"BR", "dd/mm/yy"}, {"FR", "dd/mm/yy"}, {"GE", "dd.mm.yy"},
      {"IT", "dd-mm-yy"}, {"XX", "mm/dd/yy"}, {"", "mm/dd/yy"},   {"us", "mm/dd/yy"},
  };
  // Codes "XX", "" and "us" all fall back to the American picture. "BR" and "FR" share "dd/mm/yy".
  for (const auto& c : cases) EXPECT_STREQ(date_format_picture(date_format_from_code(c.code)), c.picture) << c.code;
}

TEST(DateFormat, TextsInEveryFormat) {
  const Date d = Date::from_ymd(2027, 1, 4);
  const struct {
    DateFormat f;
    const char* text;
    const char* blank;
  } cases[] = {
      {DateFormat::American, "01/04/27", "  /  /  "}, {DateFormat::Ansi, "27.01.04", "  .  .  "},
      {DateFormat::British, "04/01/27", "  /  /  "},  {DateFormat::French, "04/01/27", "  /  /  "},
      {DateFormat::German, "04.01.27", "  .  .  "},   {DateFormat::Italian, "04-01-27", "  -  -  "},
  };
  // Every format round-trips the date. The blank text keeps the separators between spaces and
  // reads back as the empty date.
  for (const auto& c : cases) {
    EXPECT_EQ(date_to_text(d, c.f), c.text);
    EXPECT_EQ(date_to_text(Date{}, c.f), c.blank);
    EXPECT_EQ(text_to_date(c.text, c.f, kToday), d) << c.text;
    EXPECT_TRUE(text_to_date(c.blank, c.f, kToday).empty());
  }
}

// The window runs from 50 years before today's year to 49 years after it, so in 2026 "76" means
// 1976 and "75" means 2075. A today in 2027 moves "76" to 2076.
TEST(DateFormat, TwoDigitYearWindow) {
  // In 2026 the window runs from 1976 to 2075.
  const struct {
    const char* text;
    int year;
  } cases[] = {
      {"01/01/80", 1980}, {"01/01/26", 2026}, {"01/01/75", 2075}, {"01/01/76", 1976},
      {"01/01/00", 2000}, {"12/31/99", 1999}, {"01/15/27", 2027},
  };
  for (const auto& c : cases) EXPECT_EQ(text_to_date(c.text, DateFormat::American, kToday).year(), c.year) << c.text;
  // The window moves with the current year.
  EXPECT_EQ(text_to_date("01/01/76", DateFormat::American, Date::from_ymd(2027, 1, 1)).year(), 2076);
}

TEST(DateFormat, InvalidTextsGiveTheEmptyDate) {
  // Single-digit fields, the wrong separator, a short year and impossible days or months all give
  // the empty date. "02/29/28" is valid because 2028 is a leap year.
  for (const char* text : {"02/30/27", "13/01/27", "00/10/27", "1/2/27", "ab/cd/ef", "", "01-04-27", "01/04/2"})
    EXPECT_TRUE(text_to_date(text, DateFormat::American, kToday).empty()) << text;
  EXPECT_FALSE(text_to_date("02/29/28", DateFormat::American, kToday).empty());
  // Only the first 8 characters are read.
  EXPECT_EQ(text_to_date("01/04/27 Monday", DateFormat::American, kToday), Date::from_ymd(2027, 1, 4));
}

TEST(FakeClock, SleepAdvancesTime) {
  // A 1000 ms sleep from 23:59:59 on 31 December rolls the clock into the new year. The clock also
  // counts one sleep and 1000 ms slept.
  FakeClock clock(Date::from_ymd(2026, 12, 31), 23, 59, 59);
  EXPECT_EQ(clock.time_text(), "23:59:59");
  clock.sleep_ms(1000);
  EXPECT_EQ(clock.today(), Date::from_ymd(2027, 1, 1));
  EXPECT_EQ(clock.time_text(), "00:00:00");
  EXPECT_EQ(clock.sleeps(), 1);
  EXPECT_EQ(clock.slept_ms(), 1000);
}

}  // namespace
}  // namespace tavlex::util
