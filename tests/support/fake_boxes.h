// Message boxes for tests: every box is recorded, and yes/no boxes answer
// from a queue (no once it is empty). Header-only, so that the Qt tests and
// the benchmarks can use it without the test-support library.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "util/ports.h"

namespace tavlex::test {

struct StopBox {
  std::string text, title;
  bool operator==(const StopBox&) const = default;
};

class FakeMessageBoxes final : public util::MessageBoxes {
 public:
  struct Shown {
    std::string kind, text, title;  // kind: "stop", "yesno", "warn" or "info"
  };
  void stop(const std::string& text, const std::string& title) override {
    stops.push_back({text, title});
    record("stop", text, title);
  }
  bool yes_no(const std::string& text, const std::string& title) override { return ask("yesno", text, title); }
  void info(const std::string& text, const std::string& title) override { record("info", text, title); }
  bool warn_yes_no(const std::string& text, const std::string& title) override { return ask("warn", text, title); }

  std::vector<Shown> shown;                   // every box in order
  std::vector<StopBox> stops;                 // the stop boxes alone
  std::vector<bool> answers;                  // the next yes/no answers
  std::function<void(const Shown&)> on_show;  // runs after each box is recorded

 private:
  void record(const char* kind, const std::string& text, const std::string& title) {
    shown.push_back({kind, text, title});
    if (on_show) on_show(shown.back());
  }
  bool ask(const char* kind, const std::string& text, const std::string& title) {
    record(kind, text, title);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

// The stop boxes as "TITLE: TEXT", one a box.
inline std::vector<std::string> titled(const std::vector<StopBox>& stops) {
  std::vector<std::string> out;
  for (const StopBox& s : stops) out.push_back(s.title + ": " + s.text);
  return out;
}

}  // namespace tavlex::test
