// tavlexctl DATADIR list [--by-status]: the in-out listing as text, one line
// per person.
#include <array>
#include <cstdio>

#include "commands.h"
#include "env.h"
#include "shell/listing_rows.h"
#include "store/people.h"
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
  if (Status s = store::open_people(ctl.env); !s) return fail("File Access Error: USER.DB: " + s.error().message);
  db.set_order(by_status ? 2 : 1);
  // The whole order at one moment: each person once, whatever changes
  // meanwhile; then the lines, written in one go.
  store::Session::OrderRows rows;
  if (Status s = db.read_order(rows); !s) return fail(s.error().message);
  std::string out;
  out.reserve(rows.size() * 96);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const store::Session::RecordView r = db.view(rows.record(i));
    const std::string status = r.get_c("USERSTAT");
    std::array<std::string, shell::kListingColumns> text;
    text[1] = r.get_c("USERNAME");
    if (status != "I") {
      text[2] = shell::when_text(r.get_d("DATELEFT"), static_cast<int>(r.get_n("TIMELEFT")), ctl.st);
      text[3] = shell::when_text(r.get_d("DATEBACK"), static_cast<int>(r.get_n("TIMEBACK")), ctl.st);
      text[4] = r.get_c("COMMENTS");
      text[5] = r.get_c("CONTACTS");
    }
    std::string line = util::trim(status);
    for (int col = 1; col < shell::kListingColumns; ++col)
      line += " | " + util::rtrim(text[static_cast<std::size_t>(col)]);
    out += util::printable(util::rtrim(line));
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  for (const auto& t : db.take_index_trouble()) std::fprintf(stderr, "tavlexctl: %s\n", t.c_str());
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
