/*
 * Implements the text helpers over UTF-8 held as plain bytes in std::string. A small decoder turns
 * each valid sequence into a code point, and any byte that starts no valid sequence stays a single
 * byte, so malformed input is carried through rather than rejected. upper, char_count and
 * char_bytes walk the text through decode, and the two control-character cleaners walk it through
 * next_char, which applies the same validity checks. Non-ASCII upper-casing uses a table of runs
 * ordered by first code point and searched by binary search. Widths are in bytes, and fit_bytes
 * moves a cut back to a character boundary.
 */
#include "util/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace tavlex::util {

namespace {

// A run maps every stride-th code point from first to last onto itself plus distance; the table
// must be ordered by first for the binary search in upper_char.
struct CaseRun {
  char32_t first, last;
  std::int32_t distance;
  std::uint8_t stride;
};

constexpr CaseRun kUpperRuns[] = {
#include "util/case_table.inc"
};

// Finds the last run whose first is at or below c (upper_bound, then one step back) and applies
// its distance only when c lies inside the run and on its stride: with stride 2, first and first+2
// move but first+1 is left unchanged.
char32_t upper_char(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  const CaseRun* run = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), c,
                                        [](char32_t v, const CaseRun& r) { return v < r.first; });
  if (run == std::begin(kUpperRuns)) return c;
  --run;
  if (c > run->last || (c - run->first) % run->stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->distance);
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that
// starts none.
std::size_t sequence_length(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The character at s[i] and its length; a byte that starts no valid sequence
// is returned as itself with length 0.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  len = sequence_length(b);
  // A lead byte without room for all its continuation bytes is reported as a lone byte, so no
  // caller reads past the end of s.
  if (len == 0 || i + len > s.size()) {
    len = 0;
    return b;
  }
  // The lead byte carries 5, 4 or 3 payload bits for lengths 2, 3 and 4; each continuation byte
  // then adds 6 more.
  char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto n = static_cast<unsigned char>(s[i + k]);
    if (!continuation(n)) {
      len = 0;
      return b;
    }
    c = (c << 6) | (n & 0x3F);
  }
  // Two-byte overlongs are already excluded because lead bytes start at 0xC2; this rejects the
  // longer forms of smaller values, values above U+10FFFF and surrogates.
  const bool overlong = (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    len = 0;
    return b;
  }
  return c;
}

// Picks the shortest form by range: U+00E9 is below 0x800 and gives 0xC3 0xA9.
void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Walks `s` character by character: the bytes of its first `chars`
// characters, and how many characters that is.
std::pair<std::size_t, std::size_t> char_bytes_count(std::string_view s, std::size_t chars) {
  std::size_t i = 0, n = 0;
  while (i < s.size() && n < chars) {
    std::size_t len = 0;
    (void)decode(s, i, len);  // only the length of the character is wanted
    // An invalid byte still advances by one and counts as one character, so the loop always makes
    // progress.
    i += len ? len : 1;
    ++n;
  }
  return {i, n};
}

}  // namespace

std::string rtrim(std::string_view s) {
  // Only the blank is trimmed, not tabs or other white space; an empty or all-blank input gives an
  // empty string.
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string{} : std::string(s.substr(0, end + 1));
}

std::string ltrim(std::string_view s) {
  const auto start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string{} : std::string(s.substr(start));
}

std::string trim(std::string_view s) { return ltrim(rtrim(s)); }

std::string upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // ASCII letters are mapped inline without decoding, which keeps plain text on the fast path.
    if (b < 0x80) {
      out += b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t len = 0;
    const char32_t c = decode(s, i, len);
    if (len == 0) {
      out += static_cast<char>(b);  // not UTF-8: kept as it is
      ++i;
      continue;
    }
    // The upper-case letter is re-encoded, so its byte length can differ from the input letter's
    // and the result need not be as long as s.
    encode(upper_char(c), out);
    i += len;
  }
  return out;
}

// If the byte just past the cut is not a continuation byte, the cut already sits on a boundary.
// Otherwise the code steps back at most three bytes to the lead byte and cuts before it only if
// that character runs past width. For "Zoë" (4 bytes, with ë as C3 AB) and width 3: s[3] is a
// continuation byte, k=2 is the lead C3 of length 2, and 2+2>3, so 2 bytes are kept.
std::size_t fit_bytes(std::string_view s, std::size_t width) {
  if (s.size() <= width) return s.size();
  if (width == 0 || !continuation(static_cast<unsigned char>(s[width]))) return width;
  // The cut falls after a lead or continuation byte: back to the start of
  // the character it would divide.
  std::size_t k = width - 1;
  while (k > 0 && width - k < 4 && continuation(static_cast<unsigned char>(s[k]))) --k;
  const std::size_t len = sequence_length(static_cast<unsigned char>(s[k]));
  return len != 0 && k + len > width ? k : width;
}

// s.size() is never less than the number of characters, so this limit counts them all.
std::size_t char_count(std::string_view s) { return char_bytes_count(s, s.size()).second; }

std::size_t char_bytes(std::string_view s, std::size_t chars) { return char_bytes_count(s, chars).first; }

// The cut may step back to a boundary, but the blank padding still makes the result exactly width
// bytes long.
std::string padr(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, fit_bytes(s, width)));
  out.resize(width, ' ');
  return out;
}

// When s is longer than width, its last width bytes are kept.
std::string padl(std::string_view s, std::size_t width) {
  if (s.size() >= width) return std::string(s.substr(s.size() - width));
  return std::string(width - s.size(), ' ') + std::string(s);
}

namespace {

// The length of the character that starts at s[i] and whether it is a
// control character. A byte that does not start a valid UTF-8 character is
// taken alone.
std::size_t next_char(std::string_view s, std::size_t i, bool& control) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  // This verdict applies to the byte taken alone (C0, DEL, 0x80..0x9F) and is replaced below when
  // the byte starts a valid sequence.
  control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
  if (c < 0xC2 || c > 0xF4) return 1;
  const std::size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (i + len > s.size()) return 1;
  std::uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 1;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 1;
  // For a valid sequence only U+0080..U+009F counts as control: C2 85 decodes to U+0085 and is
  // replaced.
  control = cp >= 0x80 && cp <= 0x9F;
  return len;
}

std::string replace_controls(std::string_view s, char with, bool nul_ends) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // With nul_ends, the first NUL ends the text and nothing after it is kept; otherwise NUL is a
    // C0 control and is replaced like the rest.
    if (nul_ends && s[i] == '\0') break;
    bool control = false;
    const std::size_t n = next_char(s, i, control);
    // A whole control character becomes one replacement byte, whatever its length in bytes.
    if (control)
      out.push_back(with);
    else
      out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::string clean_text(std::string_view s) { return replace_controls(s, ' ', true); }

std::string printable(std::string_view s) { return replace_controls(s, '?', false); }

// Blanks at either end and letter case are ignored, so "jane " matches "JANE".
bool same_name(std::string_view a, std::string_view b) { return upper(trim(a)) == upper(trim(b)); }

// Loops over the longer length, treating missing bytes as zero, and folds the length difference
// into diff, so "AB" and "AB\0" still differ although their padded bytes agree; there is no early
// exit.
bool equal_constant_time(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned diff = static_cast<unsigned>(a.size() ^ b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

}  // namespace tavlex::util
