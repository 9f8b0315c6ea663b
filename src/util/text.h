// Text helpers in the xBase manner: trimming, upper-casing, padding and cutting
// to a field width. Texts are UTF-8; widths are in bytes, as the table fields
// count them, and a cut never divides a character.
#pragma once

#include <string>
#include <string_view>

namespace tavlex::util {

std::string trim(std::string_view s);   // blanks off both ends (AllTrim)
std::string rtrim(std::string_view s);  // blanks off the right (Trim)
std::string ltrim(std::string_view s);  // blanks off the left (LTrim)
// Every letter to upper case (Upper), as Unicode text: "Zoë Müller" gives
// "ZOË MÜLLER". A letter whose upper case is more than one letter ("ß") stays
// as it is, and bytes that are not UTF-8 are kept unchanged.
std::string upper(std::string_view s);
// The length of the longest start of `s` of at most `width` bytes that does
// not end inside a UTF-8 character.
std::size_t fit_bytes(std::string_view s, std::size_t width);
// The number of characters of UTF-8 text (bytes that are not UTF-8 count one
// each), and the bytes of its first `chars` characters.
std::size_t char_count(std::string_view s);
std::size_t char_bytes(std::string_view s, std::size_t chars);
// Cut to `width` (never inside a character) or pad on the right with blanks to
// `width` (PadR).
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
