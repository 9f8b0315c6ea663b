// Colour, clock-time and time-slot conversions used throughout the board.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlex::util {

// The time-slot table: entry n (1..288) names the five-minute slot that starts
// (n - 1) * 5 minutes after midnight, as an 8-character text. Index 0 of the
// array is entry 1.
using SlotTable = std::array<std::string, 288>;

// RGB value (red + 256*green + 65536*blue) of colour index 1..16; none outside.
std::optional<std::int32_t> I2RGB(int index);
// Name of colour index 1..16 ("Black" ... "Bright White"); none outside.
std::optional<std::string> I2STR(int index);

// A number 0..99 as two digits.
std::string PAD2(int n);

// An 8-character display text of a clock time ("HH:MM:SS" or "HH:MM", 24-hour)
// on the configured clock, MSYSTTIME "12" or "24".
std::string TWELVE(std::string_view time, std::string_view MSYSTTIME);

// The text of the time slot that contains a clock time, in the form of MSHOW's
// entries (on the 24-hour clock without the three trailing blanks).
std::string TIMETOCHAR(std::string_view time, std::string_view MSYSTTIME);

// Entry n (1..288) of MSHOW; an empty text outside that range.
std::string NUMBTOCHAR(int n, const SlotTable& MSHOW);

// The slot table for clock "12" or "24" (any other value: 12-hour).
SlotTable build_slot_table(std::string_view MSYSTTIME);

// Position (1..288) of the first MSHOW entry that starts with `text`, compared
// over the length of `text`; 0 when none does or `text` is empty.
int slot_of_text(std::string_view text, const SlotTable& MSHOW);

}  // namespace tavlex::util
