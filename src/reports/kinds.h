// The four report kinds: their codes, titles, file names and columns.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tavlex::reports {

enum class Kind { Tvlx, Acty, Errs, User };

struct Column {
  const char* header;
  int default_width;  // characters
  int full_width;
};

struct KindDef {
  Kind kind;
  const char* code;          // "TVLX", "ACTY", "ERRS", "USER"
  const char* title;         // initial heading line 2, and the name in log entries
  const char* default_file;  // proposed file name for output to a file
  bool logged;               // print events go to the logs
  std::array<Column, 5> columns;
};

const KindDef& kind_def(Kind kind);
// "TVLX", "ACTY", "ERRS", "USER" (exactly); none for anything else.
std::optional<Kind> kind_from_code(std::string_view code);

using Widths = std::array<int, 5>;
using Values = std::array<std::string, 5>;

Widths default_widths(Kind kind);
Widths full_widths(Kind kind);

}  // namespace tavlex::reports
