/*
 * Converts colour indexes 1..16 to RGB values and names from one fixed 16-entry table, and clock
 * times to display texts and five-minute slots. TWELVE and TIMETOCHAR take the hour from the first
 * two characters of a time text and the minutes by position. build_slot_table makes the 288-entry
 * table in which NUMBTOCHAR and slot_of_text look up entries.
 */
#include "util/convert.h"

namespace tavlex::util {

namespace {

struct Colour {
  const char* name;
  int r, g, b;
};

constexpr Colour kColours[16] = {
    {"Black", 0, 0, 0},          {"Blue", 0, 0, 128},
    {"Green", 0, 128, 0},        {"Cyan", 0, 128, 128},
    {"Red", 128, 0, 0},          {"Magenta", 128, 0, 128},
    {"Brown", 128, 128, 0},      {"White", 192, 192, 192},
    {"Gray", 128, 128, 128},     {"Bright Blue", 0, 0, 255},
    {"Bright Green", 0, 255, 0}, {"Bright Cyan", 0, 255, 255},
    {"Bright Red", 255, 0, 0},   {"Bright Magenta", 255, 0, 255},
    {"Yellow", 255, 255, 0},     {"Bright White", 255, 255, 255},
};

// Reads at most two characters from pos and skips any that are not digits instead of stopping, so
// "7:" gives 7, " 9" gives 9 and positions past the end give 0.
int number_at(std::string_view s, std::size_t pos) {
  int v = 0;
  for (std::size_t i = pos; i < pos + 2 && i < s.size(); ++i)
    if (s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i] - '0');
  return v;
}

// Positions past the end come out as blanks, so the result always has to - from + 1 characters.
std::string chars(std::string_view s, std::size_t from, std::size_t to) {  // 1-based, inclusive
  std::string out;
  for (std::size_t i = from; i <= to; ++i) out += i - 1 < s.size() ? s[i - 1] : ' ';
  return out;
}

}  // namespace

std::optional<std::int32_t> I2RGB(int index) {
  if (index < 1 || index > 16) return std::nullopt;
  const Colour& c = kColours[index - 1];
  // For example, index 2 (Blue, 0, 0, 128) gives 128 * 65536 = 8388608.
  return c.r + 256 * c.g + 65536 * c.b;
}

std::optional<std::string> I2STR(int index) {
  if (index < 1 || index > 16) return std::nullopt;
  return std::string(kColours[index - 1].name);
}

std::string PAD2(int n) {
  std::string out;
  // For example, 7 gives "07" and 12 gives "12".
  if (n < 10) out += '0';
  out += std::to_string(n);
  return out;
}

std::string TWELVE(std::string_view time, std::string_view MSYSTTIME) {
  if (time.find_first_not_of(' ') == std::string_view::npos || time.substr(0, 5) == "  :  ") return std::string(8, ' ');
  // The 24-hour form keeps "HH:MM" and pads it to 8 characters with three blanks.
  if (MSYSTTIME == "24") return chars(time, 1, 5) + "   ";
  const int h = number_at(time, 0);
  // Midnight hour: "00:30:00" gives "12:30 AM".
  if (h == 0) return "12:" + chars(time, 4, 5) + " AM";
  if (h < 12) return chars(time, 1, 5) + " AM";
  if (h == 12) return chars(time, 1, 5) + " PM";
  // For example, "15:45" gives PAD2(3) + ":45" + " PM" = "03:45 PM".
  return PAD2(h - 12) + chars(time, 3, 5) + " PM";
}

std::string TIMETOCHAR(std::string_view time, std::string_view MSYSTTIME) {
  const int h = number_at(time, 0);
  // t is the tens digit and u the units digit of the minutes; a missing character counts as '0'.
  const char t = time.size() > 3 ? time[3] : '0';
  char u = time.size() > 4 ? time[4] : '0';
  const bool twenty_four = MSYSTTIME == "24";
  std::string out = twenty_four ? PAD2(h) : PAD2(h > 12 ? h - 12 : h);
  // The minute units are rounded down to 0 or 5, so on the 12-hour clock "14:37" gives "02:35 PM"
  // and on the 24-hour clock "14:35".
  if (u >= '1' && u <= '4') u = '0';
  if (u >= '6' && u <= '9') u = '5';
  out += ':';
  out += t;
  out += u;
  // Hour 0 stays "00" here, like the "00:MM AM" entries of the 12-hour slot table; a setting other
  // than "12" or "24" converts the hour but adds no suffix.
  if (MSYSTTIME == "12") out += h >= 12 ? " PM" : " AM";
  return out;
}

std::string NUMBTOCHAR(int n, const SlotTable& MSHOW) {
  if (n < 1 || n > 288) return {};
  return MSHOW[static_cast<std::size_t>(n - 1)];
}

SlotTable build_slot_table(std::string_view MSYSTTIME) {
  SlotTable t;
  t.fill("00:00");
  if (MSYSTTIME == "24") {
    // Slot index 12 * h + m / 5, so 13:25 is array index 161, entry 162.
    for (int h = 0; h < 24; ++h)
      for (int m = 0; m <= 55; m += 5)
        t[static_cast<std::size_t>(12 * h) + static_cast<std::size_t>(m / 5)] = PAD2(h) + ":" + PAD2(m) + "   ";
    return t;
  }
  for (int h = 0; h < 12; ++h)
    for (int m = 0; m <= 55; m += 5)
      t[static_cast<std::size_t>(12 * h) + static_cast<std::size_t>(m / 5)] = PAD2(h) + ":" + PAD2(m) + " AM";
  // The noon hour is written as "12:MM PM" in indexes 144 to 155; the loop below fills hours 1 to
  // 11 PM from index 156 to 287.
  for (int m = 0; m <= 55; m += 5) t[std::size_t{144} + static_cast<std::size_t>(m / 5)] = "12:" + PAD2(m) + " PM";
  for (int h = 1; h < 12; ++h)
    for (int m = 0; m <= 55; m += 5)
      t[std::size_t{144} + static_cast<std::size_t>(12 * h) + static_cast<std::size_t>(m / 5)] =
          PAD2(h) + ":" + PAD2(m) + " PM";
  return t;
}

// Entries are searched from midnight onward, so on the 12-hour table "02:3" first matches "02:30
// AM" at array index 30 and gives 31, never the PM entry.
int slot_of_text(std::string_view text, const SlotTable& MSHOW) {
  if (text.empty()) return 0;
  for (std::size_t i = 0; i < MSHOW.size(); ++i)
    if (MSHOW[i].compare(0, text.size(), text) == 0 && MSHOW[i].size() >= text.size()) return static_cast<int>(i + 1);
  return 0;
}

}  // namespace tavlex::util
