// tavlexctl DATADIR list [--by-status]: the in-out listing as text, one line
// per person.
#include <cstdio>

#include "commands.h"
#include "store/people.h"
#include "env.h"
#include "shell/listing_rows.h"
#include "store/settings.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

int run_list(const std::string& datadir, Args& args) {
  const bool by_status = args.flag("by-status");
  if (!args.positional().empty()) return usage("list", "no words after list but --by-status");
  if (!args.finish("list")) return usage("list", "");
  CtlEnv ctl(datadir);
  StderrBoxes boxes;
  if (!store::SYS_CHEK(ctl.env, boxes)) return kFailure;
  store::SYS_INIT(ctl.st);
  store::Session& db = ctl.db;
  db.select(shell::kListingArea);
  if (!store::open_people(ctl.env)) return fail("File Access Error: USER.DB");
  db.set_order(by_status ? 2 : 1);
  for (db.go_top(); !db.eof(); db.skip()) {
    const shell::ListingRow row = shell::read_row(db, ctl.st);
    std::string line = util::trim(db.get_c("USERSTAT"));
    for (int col = 1; col < shell::kListingColumns; ++col)
      line += " | " + util::rtrim(row.text[static_cast<std::size_t>(col)]);
    std::printf("%s\n", util::rtrim(line).c_str());
  }
  db.close_all();
  return kOk;
}

const Registrar reg({"list", "DATADIR list [--by-status]",
                     "Prints the in-out listing, one line per person in name order (or in status\n"
                     "order with --by-status: out, unavailable, in): the status letter, then the\n"
                     "listing's columns name, checked out when, due back when, comment and contact,\n"
                     "joined by \" | \". A person who is in shows empty absence columns.",
                     &run_list});

}  // namespace
}  // namespace tavlex::ctl
