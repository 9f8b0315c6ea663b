/*
 * Opens each of the four tables shared, one after another, and reads its record count and a size
 * computed from its header and record lengths, closing it before the next. ADMN_SUMM checks the
 * right, gathers once and hands the list to the dialog. A table that will not open keeps both
 * numbers empty.
 */
#include "admin/summary.h"

#include "admin/rights.h"
#include "store/tables.h"

namespace tavlex::admin {

std::vector<TableSummary> gather_summary(Env& env) {
  static const char* const kOrder[][2] = {{store::kUserFile, store::kUserAlias},
                                          {store::kSystFile, store::kSystAlias},
                                          {store::kActyFile, store::kActyAlias},
                                          {store::kErrsFile, store::kErrsAlias}};
  std::vector<TableSummary> out;
  for (const auto& t : kOrder) {
    TableSummary s{t[0], std::nullopt, std::nullopt};
    if (env.db.use(env.st.data_file(t[0]), t[1], store::OpenMode::Shared)) {
      const std::uint32_t count = env.db.lastrec();
      s.records = count;
      // Widened to 64 bits before multiplying, so a large count cannot overflow 32 bits. For
      // example, header 130, record 50 and count 10 give 130 + 500 + 1 = 631.
      s.bytes = std::uint64_t{env.db.header_len()} + std::uint64_t{env.db.record_len()} * count + 1;
    }
    // Runs whether or not the open succeeded, so the next table always starts with nothing open.
    env.db.close_all();
    env.pump.process_pending_events();
    out.push_back(s);
  }
  return out;
}

Status ADMN_SUMM(Env& env, SummaryDialog& dialog) {
  if (Status s = require_admin(env.st); !s) return s;
  dialog.show(gather_summary(env));
  env.pump.process_pending_events();
  return {};
}

}  // namespace tavlex::admin
