/*
 * Tests the text helpers for colour indexes, two-digit padding and times on 12- and 24-hour
 * clocks, and the table of the day's 288 five-minute slots. The slot table is indexed from 0.
 * NUMBTOCHAR and slot_of_text number slots from 1, and slot_of_text gives 0 for a miss. A time h:m
 * falls in slot 12*h + m/5 + 1.
 */
#include "util/convert.h"

#include <gtest/gtest.h>

namespace tavlex::util {
namespace {

// Indexes 1 to 16 map to colour values with red in the low byte and blue in the high byte: Red is
// 128 (0x000080) and Blue is 8388608 (0x800000). Any index outside 1..16 gives an empty optional
// from both functions.
TEST(Colours, TableValuesAndNames) {
  const struct {
    int index;
    std::int32_t rgb;
    const char* name;
  } cases[] = {
      {1, 0, "Black"},
      {2, 8388608, "Blue"},
      {3, 32768, "Green"},
      {4, 8421376, "Cyan"},
      {5, 128, "Red"},
      {6, 8388736, "Magenta"},
      {7, 32896, "Brown"},
      {8, 12632256, "White"},
      {9, 8421504, "Gray"},
      {10, 16711680, "Bright Blue"},
      {11, 65280, "Bright Green"},
      {12, 16776960, "Bright Cyan"},
      {13, 255, "Bright Red"},
      {14, 16711935, "Bright Magenta"},
      {15, 65535, "Yellow"},
      {16, 16777215, "Bright White"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(I2RGB(c.index), c.rgb) << c.index;
    EXPECT_EQ(I2STR(c.index), c.name) << c.index;
  }
  for (int outside : {0, 17, -1}) {
    EXPECT_FALSE(I2RGB(outside).has_value());
    EXPECT_FALSE(I2STR(outside).has_value());
  }
}

TEST(Pad2, LeadingZeroBelowTen) {
  EXPECT_EQ(PAD2(0), "00");
  EXPECT_EQ(PAD2(9), "09");
  EXPECT_EQ(PAD2(10), "10");
  EXPECT_EQ(PAD2(99), "99");
}

// TWELVE always returns 8 characters. On the 12-hour clock, hour 0 shows as 12 and hour 13 as 01,
// with AM or PM. On the 24-hour clock the seconds are dropped and three spaces pad the end. Blank
// input gives eight spaces.
TEST(Twelve, BothClocks) {
  const struct {
    const char* time;
    const char* clock;
    const char* want;
  } cases[] = {
      {"00:00", "12", "12:00 AM"},    {"00:15:00", "12", "12:15 AM"}, {"09:05", "12", "09:05 AM"},
      {"11:59", "12", "11:59 AM"},    {"12:00", "12", "12:00 PM"},    {"12:30", "12", "12:30 PM"},
      {"13:30", "12", "01:30 PM"},    {"21:45", "12", "09:45 PM"},    {"22:00", "12", "10:00 PM"},
      {"23:59:59", "12", "11:59 PM"}, {"14:07:59", "24", "14:07   "}, {"00:00:10", "24", "00:00   "},
      {"", "12", "        "},         {"        ", "24", "        "}, {"  :  :  ", "12", "        "},
  };
  for (const auto& c : cases) {
    const std::string got = TWELVE(c.time, c.clock);
    EXPECT_EQ(got, c.want) << c.time << " on " << c.clock;
    EXPECT_EQ(got.size(), 8u);
  }
}

// Minutes are rounded down to a multiple of five: 13:07:30 gives 01:05 PM or 13:05. Midnight gives
// "00:00 AM", not "12:00 AM" as with TWELVE. The 24-hour result here has no padding.
TEST(TimeToChar, RoundsDownToTheSlot) {
  const struct {
    const char* time;
    const char* clock;
    const char* want;
  } cases[] = {
      {"12:00", "12", "12:00 PM"},    {"12:59", "12", "12:55 PM"}, {"11:59", "12", "11:55 AM"},
      {"13:07:30", "12", "01:05 PM"}, {"00:04", "12", "00:00 AM"}, {"23:59", "24", "23:55"},
      {"13:07:30", "24", "13:05"},    {"09:45", "24", "09:45"},
  };
  for (const auto& c : cases) EXPECT_EQ(TIMETOCHAR(c.time, c.clock), c.want) << c.time << " on " << c.clock;
}

TEST(SlotTable, TwelveHourClock) {
  // The 12-hour table writes the first hour as 00 AM and noon as 12 PM. Index 156 is 1 PM, 12*13.
  // NUMBTOCHAR(145) reads index 144.
  const SlotTable t = build_slot_table("12");
  EXPECT_EQ(t[0], "00:00 AM");
  EXPECT_EQ(t[143], "11:55 AM");
  EXPECT_EQ(t[144], "12:00 PM");
  EXPECT_EQ(t[155], "12:55 PM");
  EXPECT_EQ(t[156], "01:00 PM");
  EXPECT_EQ(t[287], "11:55 PM");
  EXPECT_EQ(NUMBTOCHAR(145, t), "12:00 PM");
  EXPECT_EQ(NUMBTOCHAR(109, t), "09:00 AM");
  for (const auto& e : t) EXPECT_EQ(e.size(), 8u);
}

TEST(SlotTable, TwentyFourHourClock) {
  const SlotTable t = build_slot_table("24");
  EXPECT_EQ(t[0], "00:00   ");
  EXPECT_EQ(t[156], "13:00   ");
  EXPECT_EQ(t[287], "23:55   ");
  EXPECT_EQ(NUMBTOCHAR(1, t), "00:00   ");
  EXPECT_EQ(NUMBTOCHAR(288, t), "23:55   ");
}

// The slot a time falls in is the position of TIMETOCHAR's text in MSHOW, on
// both clocks, for every minute of the day.
TEST(SlotTable, TimeToCharFindsTheSlotOfEveryMinute) {
  // Each minute is tested with 30 seconds. For example, 09:47:30 must land in slot 12*9 + 47/5 + 1
  // = 118.
  for (const char* clock : {"12", "24"}) {
    const SlotTable t = build_slot_table(clock);
    for (int h = 0; h < 24; ++h)
      for (int m = 0; m < 60; ++m) {
        const std::string time = PAD2(h) + ":" + PAD2(m) + ":30";
        ASSERT_EQ(slot_of_text(TIMETOCHAR(time, clock), t), 12 * h + m / 5 + 1) << time << " on " << clock;
      }
  }
}

TEST(SlotTable, SlotOfTextMisses) {
  const SlotTable t = build_slot_table("12");
  // Only an exact entry matches. An empty text, an hour that cannot exist, and a valid text with
  // trailing blanks all give 0.
  EXPECT_EQ(slot_of_text("", t), 0);
  EXPECT_EQ(slot_of_text("13:00 PM", t), 0);
  EXPECT_EQ(slot_of_text("01:00 PM  ", t), 0);
}

}  // namespace
}  // namespace tavlex::util
