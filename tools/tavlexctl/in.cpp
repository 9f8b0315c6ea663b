// tavlexctl DATADIR in NAME [--code CODE]: checks a person in, as the board's
// check-in button does.
#include "commands.h"
#include "status/absence.h"
#include "status_target.h"

namespace tavlex::ctl {
namespace {

int run_in(const std::string& datadir, Args& args) {
  // --code is read before positional(), so its value is not taken as part of the name.
  const std::optional<std::string> code = args.option("code");
  // The name is built from the words left over, so a name with spaces can be given as several
  // words.
  const std::string name = name_from_words(args.positional());
  if (!args.finish("in")) return usage("in", "");
  if (name.empty()) return usage("in", "name the person");

  // rc is set by find_status_target when no target is found, and that code is returned as it
  // stands.
  int rc = kOk;
  auto target = find_status_target(datadir, name, code, rc);
  if (!target) return rc;
  // The check-in's status and the activity text go to finish_status_change, which makes the exit
  // code.
  return finish_status_change(*target, status::write_check_in(target->caller->env), "Checked In " + target->name);
}

const Registrar reg({"in", "DATADIR in NAME [--code CODE]",
                     "Checks NAME in as the board's check-in button does: the absence is cleared,\n"
                     "the record locked (six tries over about five seconds), written and flushed to\n"
                     "disk when the installation asks for it, and \"Checked In NAME\" goes to the\n"
                     "activity log. A person with a private code can be changed by someone else only\n"
                     "with --code or with alter rights; a wrong or missing code exits 1 without\n"
                     "writing anything. \"--code -\" reads the code from standard input instead,\n"
                     "since a command line can be seen by other users of the machine. A record held\n"
                     "elsewhere, or a write that fails (a full disk), exits 1 without changing the\n"
                     "person and writes \"Record Access Error: USER.DB\" to the error log. An\n"
                     "activity entry that cannot be written exits 1 too, after the change.",
                     &run_in});

}  // namespace
}  // namespace tavlex::ctl
