// tavlexctl DATADIR import FILE [--admin on|off] [--alter on|off]: adds the
// names of a text file as the import dialog does.
#include "admin/import.h"

#include <cstdio>

#include "admin_caller.h"
#include "commands.h"
#include "env.h"

namespace tavlex::ctl {
namespace {

int run_import(const std::string& datadir, Args& args) {
  // Both options are read before positional(), so their values are not taken as the file name.
  const std::optional<std::string> admin_text = args.option("admin"), alter_text = args.option("alter");
  const std::vector<std::string> words = args.positional();
  if (!args.finish("import")) return usage("import", "");
  if (words.size() != 1) return usage("import", "name one file");
  std::optional<bool> admin, alter;
  // Any value other than on or off, in any case, is a usage error: "--admin yes" gives exit code
  // 2.
  if (!on_off(admin_text, admin) || !on_off(alter_text, alter))
    return usage("import", "--admin and --alter take on or off");
  // A file that cannot be imported (missing, not a regular file, not text) is
  // said before anything is done.
  if (auto n = admin::count_names(words[0]); !n) return fail(words[0] + ": " + n.error().message);
  auto caller = people_admin(datadir, true);
  if (!caller) return kFailure;
  Env& env = caller->env;

  // The rights the import dialog proposes: the installation's, unless given.
  const Result<admin::ImportCount> count = admin::import_names(env, words[0], admin.value_or(env.st.settings.MSYSTADMN),
                                                               alter.value_or(env.st.settings.MSYSTALTA), 0);
  // The message names the file, the cause and how many names were added.
  if (!count) return conclude(env.st, fail(words[0] + ": " + count.error().message));
  std::printf("%zu added, %zu skipped\n", count->added, count->skipped);
  // Rejected lines are counted on standard error, but the exit code stays 0.
  if (count->rejected) std::fprintf(stderr, "tavlexctl: %zu lines rejected: %s\n", count->rejected, admin::kTextRule);
  return conclude(env.st, kOk);
}

const Registrar reg({"import", "DATADIR import FILE [--admin on|off] [--alter on|off]",
                     "Adds every name of FILE (one a line) that has no record yet, as the import\n"
                     "dialog does. The new people get administrator rights (--admin) and the right\n"
                     "to change anyone's status (--alter) as the installation's setup proposes them\n"
                     "for new people, unless these options say otherwise. FILE must be a regular\n"
                     "file (not a directory or a pipe). Prints \"N added, M skipped\" (skipped:\n"
                     "already on the board, or the record stayed locked). Lines longer than 48\n"
                     "characters are divided into names of 48. Names are read as plain text (ASCII or\n"
                     "UTF-8): lines that are not text are rejected and counted on standard error, and\n"
                     "a file that is not text (UTF-16, binary) imports nothing (exit code 1). A write\n"
                     "that fails (a full disk) stops the import with exit code 1, naming the file,\n"
                     "the cause and how many names were added; running it again adds the rest.\n"
                     "Needs the caller's administrator rights, except on a board with no person yet.",
                     &run_import});

}  // namespace
}  // namespace tavlex::ctl
