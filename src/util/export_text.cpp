/*
 * Produces text for CSV and JSON, passing every value first through valid_utf8. That keeps
 * well-formed UTF-8 sequences and writes each other byte as the two-byte UTF-8 form of the Latin-1
 * character with that value. csv_field adds quotes only when the text needs them; json_string
 * escapes what JSON requires, plus DEL.
 */
#include "util/export_text.h"

#include <cstdio>

namespace tavlex::util {

namespace {

// The length of the valid UTF-8 sequence starting at s[i], 0 when there is none.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned min = 0;
  // Lead bytes 0xC0, 0xC1 and 0xF5 and above, and continuation bytes 0x80 to 0xBF in lead
  // position, start no valid sequence.
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, min = 0x10000;
  else
    return 0;
  // A sequence cut off by the end of the text is not valid.
  if (i + n > s.size()) return 0;
  // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
  unsigned cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above U+10FFFF and the
  // surrogate range.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string valid_utf8(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    if (const std::size_t n = utf8_length(value, i)) {
      out.append(value.substr(i, n));
      i += n;
      continue;
    }
    const auto c = static_cast<unsigned char>(value[i++]);
    // Only bytes of 0x80 and above get here; for example, 0xE9 becomes C3 A9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string csv_field(std::string_view value) {
  const std::string text = valid_utf8(value);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote inside the field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string csv_line(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    line += csv_field(fields[i]);
  }
  // An empty list gives just CR LF.
  return line + "\r\n";
}

std::string json_string(std::string_view value) {
  std::string out = "\"";
  for (char ch : valid_utf8(value)) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + '"';
}

std::string json_string_or_null(const std::optional<std::string>& value) {
  return value ? json_string(*value) : std::string("null");
}

}  // namespace tavlex::util
