// Text helpers in the xBase manner: trimming, upper-casing, padding and cutting
// to a field width.
#pragma once

#include <string>
#include <string_view>

namespace tavlex::util {

std::string trim(std::string_view s);   // blanks off both ends (AllTrim)
std::string rtrim(std::string_view s);  // blanks off the right (Trim)
std::string ltrim(std::string_view s);  // blanks off the left (LTrim)
std::string upper(std::string_view s);  // ASCII letters to upper case (Upper)
// Cut to `width` or pad on the right with blanks to `width` (PadR).
std::string padr(std::string_view s, std::size_t width);
// Pad on the left with blanks to `width`, cutting from the left when longer (PadL).
std::string padl(std::string_view s, std::size_t width);
// Trimmed, upper-case comparison of two names or codes.
bool same_name(std::string_view a, std::string_view b);
// Text as it is stored when a person types it or a file holds it (names,
// comments, contacts, codes): a NUL ends it, and every other control
// character (C0, DEL, and C1 whether as a UTF-8 character U+0080..U+009F or
// as a lone byte 0x80..0x9F) becomes a blank, so that a stored text can never
// break a line or steer a terminal.
std::string clean_text(std::string_view s);
// Text from a table as the tools print it: every control character, NUL
// included, becomes "?"; the rest is left as it is.
std::string printable(std::string_view s);

// Comparison of two texts that takes the same time whatever they hold, so a
// typed code cannot be guessed from how long the check takes.
bool equal_constant_time(std::string_view a, std::string_view b);

}  // namespace tavlex::util
