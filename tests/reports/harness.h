// A report environment over plain rows, with every port faked.
#pragma once

#include <fstream>
#include <sstream>

#include "reports/fakes.h"
#include "reports/report.h"
#include "support/fake_clock.h"
#include "util/convert.h"

namespace tavlex::reports::test {

// Members are built in declaration order, so env, declared last, binds to parts that already
// exist.
struct Harness {
  ProgramState st;
  // 5 June 1995 at 14:07:30. The PDF test expects 06/05/95 in the heading.
  util::FakeClock clock{util::Date::from_ymd(1995, 6, 5), 14, 7, 30};
  util::NullEventPump pump;
  FakeMessageBoxes boxes;
  FakeDialogs dialogs;
  FakePrinter printer;
  FakeLog log;
  MemoryRows rows;
  ReportEnv env{st, rows, clock, pump, boxes, dialogs, printer, log};

  explicit Harness(std::vector<Row> data = {}) : rows(std::move(data)) {
    // Padded to 30, the stored width of the system name.
    st.settings.MSYSTNAME = util::padr("Acme Office", 30);
    st.MSHOW = util::build_slot_table("12");
  }
};

// A person record with its character fields padded to their widths.
inline Row person(const std::string& name, const std::string& stat = "I", int left = 0, const std::string& dleft = "",
                  int back = 0, const std::string& dback = "", const std::string& comment = "",
                  const std::string& contact = "") {
  // Numbers become plain digits, and dates pass through as given, so an empty date stays empty.
  return {{"USERNAME", util::padr(name, 64)},    {"USERSTAT", stat},
          {"TIMELEFT", std::to_string(left)},    {"DATELEFT", dleft},
          {"TIMEBACK", std::to_string(back)},    {"DATEBACK", dback},
          {"COMMENTS", util::padr(comment, 40)}, {"CONTACTS", util::padr(contact, 40)}};
}

inline std::string slurp(const std::string& path) {
  // Binary mode keeps CR LF intact for crlf_lines.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits on CR LF; the text must end with CR LF.
inline std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    out.push_back(text.substr(from, at - from));
  // Trailing text without CR LF is kept but marked. For example, "a\r\nb" gives "a" and
  // "<unterminated>b", so line counts and compares fail visibly.
  if (from != text.size()) out.push_back("<unterminated>" + text.substr(from));
  return out;
}

}  // namespace tavlex::reports::test
