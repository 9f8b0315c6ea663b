// tavlexctl DATADIR whoami: the name this caller would sign on with, found as
// the board finds it at start-up (network shell, then the workstation's
// initialisation file; no dialog), and whether that person has a record.
#include <cstdio>

#include "commands.h"
#include "identity/caller.h"
#include "store/people.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

int run_whoami(const std::string& datadir, Args& args) {
  if (!args.finish("whoami")) return usage("whoami", "");
  auto caller = identity::Caller::identify(datadir);
  if (!caller) return fail(caller.error().message);
  identity::Caller& me = **caller;

  // Read from the table itself: the answer does not depend on its indexes.
  const auto found = store::look_up_person(me.env, store::person_key(me.name));
  me.db.close_all();
  if (!found) return fail("File Access Error: USER.DB: " + found.error().message);
  std::printf("name: %s\nrecord: %s\n", util::printable(me.name).c_str(), found->found ? "yes" : "no");
  return kOk;
}

const Registrar reg({"whoami", "DATADIR whoami",
                     "Prints the name this caller signs on with (network login or full name, else\n"
                     "\"UserName\" in KESTRIN.INI) and whether that person has a record in USER.DB.\n"
                     "Fails with \"Invalid login!\" when no name is found.",
                     run_whoami});

}  // namespace
}  // namespace tavlex::ctl
