// tavlexctl DATADIR verify: every table against its header, every index against its table.
#include "store/verify.h"

#include <cstdio>

#include "commands.h"
#include "env.h"
#include "store/tables.h"

namespace tavlex::ctl {
namespace {

// Every table from board_tables() is checked, even after one fails, so a single run reports all
// problems.
int run_verify(const std::string& datadir, Args& args) {
  if (!args.finish("verify")) return usage("verify", "");
  CtlEnv ctl(datadir);
  bool clean = true;
  for (const store::TableDef& t : store::board_tables()) {
    std::vector<std::string> indexes;
    // Index paths are resolved in the data directory, in the order the table defines its indexes.
    for (const store::IndexDef& ix : t.indexes) indexes.push_back(ctl.st.data_file(ix.file));
    std::vector<std::string> problems;
    Status s = store::verify_table(ctl.st.data_file(t.file), indexes, problems);
    // When verify_table itself fails, that error becomes one more problem for this table, so the
    // table is not printed as ok.
    if (!s) problems.push_back(std::string(t.file) + ": " + s.error().message);
    for (const std::string& p : problems) std::fprintf(stderr, "tavlexctl: %s\n", p.c_str());
    if (problems.empty()) std::printf("%s ok\n", t.file);
    // Any table with a problem makes the whole command return kFailure.
    clean = clean && problems.empty();
  }
  return clean ? kOk : kFailure;
}

const Registrar reg({"verify", "DATADIR verify",
                     "Checks each table's header against its file (lengths, record count) and each\n"
                     "index file against its table: a sound tree holding every record once under the\n"
                     "key its expression gives. Prints \"FILE ok\" for each sound table; names every\n"
                     "problem on standard error and exits 1 when there is one.",
                     &run_verify});

}  // namespace
}  // namespace tavlex::ctl
