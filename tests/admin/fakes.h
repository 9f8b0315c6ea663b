// Fakes of the administration dialogs and a reader of the logs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "admin/log_review.h"
#include "admin/rebuild.h"
#include "admin/setup.h"
#include "store/session.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::test {

// run counts its calls and keeps a copy of the values it was given before the test's answer
// function edits them and decides the outcome, so shown holds what the dialog was opened with.
template <class Port, class Values>
class ScriptedDialog final : public Port {
 public:
  explicit ScriptedDialog(std::function<bool(Values&)> answer) : answer_(std::move(answer)) {}
  bool run(Values& v) override {
    ++runs;
    shown = v;
    return answer_(v);
  }
  int runs = 0;
  Values shown{};

 private:
  std::function<bool(Values&)> answer_;
};
using FakeSystDialog = ScriptedDialog<admin::SystSetupDialog, admin::SystSetup>;
using FakeTvlxDialog = ScriptedDialog<admin::TvlxSetupDialog, admin::TvlxSetup>;

class FakeRebuildScreen final : public admin::RebuildScreen {
 public:
  bool answer = true;
  std::vector<std::string> calls;
  // Indexed by meter id minus 101, so the meters are expected to be 101 to 104.
  std::uint32_t totals[4] = {}, values[4] = {};
  bool confirm() override {
    calls.push_back("confirm");
    return answer;
  }
  void open_progress() override { calls.push_back("open"); }
  void set_total(int meter, std::uint32_t total) override { totals[meter - 101] = total; }
  void set_value(int meter, std::uint32_t value) override { values[meter - 101] = value; }
  void close_progress() override { calls.push_back("close"); }
};

// The entries of a log in record order, as "USERNAME|text|COMMENTS".
inline std::vector<std::string> log_lines(const std::string& datadir, const char* file) {
  // Each line joins the trimmed user name and entry text. The comment is added only for the
  // activity log and only when it is not blank. A table that cannot be opened gives the single
  // line "cannot open", so a comparison fails visibly rather than matching an empty list.
  store::Session s;
  std::vector<std::string> out;
  if (!s.use(datadir + "/" + file, "L")) return {"cannot open"};
  const bool acty = std::string(file) == store::kActyFile;
  for (s.go_top(); !s.eof(); s.skip()) {
    std::string line = util::trim(s.get_c("USERNAME")) + "|" + util::trim(s.get_c(acty ? "ACTYNAME" : "ERRSNAME"));
    if (acty && !util::trim(s.get_c("COMMENTS")).empty()) line += "|" + util::trim(s.get_c("COMMENTS"));
    out.push_back(line);
  }
  return out;
}

}  // namespace tavlex::test
