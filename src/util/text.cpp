#include "util/text.h"

#include <cstdint>

namespace tavlex::util {

std::string rtrim(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string{} : std::string(s.substr(0, end + 1));
}

std::string ltrim(std::string_view s) {
  const auto start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string{} : std::string(s.substr(start));
}

std::string trim(std::string_view s) { return ltrim(rtrim(s)); }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string padr(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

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
  control = cp >= 0x80 && cp <= 0x9F;
  return len;
}

std::string replace_controls(std::string_view s, char with, bool nul_ends) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (nul_ends && s[i] == '\0') break;
    bool control = false;
    const std::size_t n = next_char(s, i, control);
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

bool same_name(std::string_view a, std::string_view b) { return upper(trim(a)) == upper(trim(b)); }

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
