// Text for other programs: CSV fields and lines (RFC 4180) and JSON strings.
// Table texts are UTF-8; a byte that does not belong to valid UTF-8 is taken
// as the Latin-1 character of that value, so the output is always valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlex::util {

// One CSV field: quoted (quotes doubled) when it holds a comma, a quote, CR
// or LF, as it stands otherwise.
std::string csv_field(std::string_view value);
// The fields joined by commas, ended by CR LF.
std::string csv_line(const std::vector<std::string>& fields);

// A JSON string literal, quotes included: quote, backslash and every control
// character escaped.
std::string json_string(std::string_view value);
// A JSON string literal, or null for none.
std::string json_string_or_null(const std::optional<std::string>& value);

// The text as valid UTF-8: valid sequences kept, any other byte taken as Latin-1.
std::string valid_utf8(std::string_view value);

}  // namespace tavlex::util
