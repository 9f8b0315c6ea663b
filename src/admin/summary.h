// The database summary: record count and size of each table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/env.h"
#include "util/result.h"

namespace tavlex::admin {

struct TableSummary {
  std::string file;  // "USER.DB", "SYST.DB", "ACTY.DB", "ERRS.DB"
  // None when the table could not be opened shared.
  std::optional<std::uint32_t> records;  // deleted records included
  std::optional<std::uint64_t> bytes;    // header + record length * count + 1
};

// Gathers the numbers of USER.DB, SYST.DB, ACTY.DB and ERRS.DB in that order;
// every table is closed afterwards.
std::vector<TableSummary> gather_summary(Env& env);

// Dialog "A_SUMM": shows the four tables' numbers until it is closed.
class SummaryDialog {
 public:
  virtual ~SummaryDialog() = default;
  virtual void show(const std::vector<TableSummary>& tables) = 0;
};

// Gathers the numbers once, then shows them. Refuses a person without the
// administrator right. Called with every table closed; leaves them closed.
Status ADMN_SUMM(Env& env, SummaryDialog& dialog);

}  // namespace tavlex::admin
