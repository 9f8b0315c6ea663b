// tavlexctl DATADIR backup DEST: a consistent copy of the tables and index
// files while boards run.
#include "store/backup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "commands.h"
#include "env.h"

namespace tavlex::ctl {
namespace {

// Seconds to wait for the table locks when --wait is not given.
constexpr int kDefaultWait = 30;

int run_backup(const std::string& datadir, Args& args) {
  const std::optional<std::string> wait = args.option("wait");
  const std::vector<std::string> words = args.positional();
  // When finish reports a problem with the arguments, usage is printed without an extra message.
  if (!args.finish("backup")) return usage("backup", "");
  if (words.size() != 1) return usage("backup", "name one destination directory");
  char* end = nullptr;
  // `end` is set only when --wait was given, and it is read only under that same condition below.
  const long seconds = wait ? std::strtol(wait->c_str(), &end, 10) : kDefaultWait;
  // Rejects an empty value, trailing characters ("90s" stops at "s"), negative numbers and
  // anything over 86400 seconds, which is one day.
  if (wait && (wait->empty() || *end != '\0' || seconds < 0 || seconds > 86400))
    return usage("backup", "--wait takes a number of seconds");
  std::error_code ec;
  // The data directory is checked before a CtlEnv is built on it.
  if (!std::filesystem::is_directory(datadir, ec)) return fail("no such directory: " + datadir);
  CtlEnv ctl(datadir);
  // Converted to milliseconds in 64 bits; the largest accepted wait, 86400 s, becomes 86,400,000
  // ms.
  auto made = store::backup_data(ctl.env, words[0], static_cast<std::int64_t>(seconds) * 1000);
  if (!made) return fail(made.error().message);
  // Only the path of the new copy is printed, so scripts can read it from standard output.
  std::printf("%s\n", made->dir.c_str());
  return kOk;
}

// Registers the verb's name, its synopsis, its help text and its handler in one entry.
const Registrar reg({"backup", "DATADIR backup DEST [--wait SECONDS]",
                     "Copies the four tables and their index files into a new directory\n"
                     "DEST/tavlex-YYYYMMDD-HHMMSS (DEST is made when missing) and prints its path.\n"
                     "The copy is taken while all four tables are held under their file locks, so\n"
                     "it is consistent although boards keep running; a board that wants to write\n"
                     "meanwhile waits as for any lock. The locks are taken together or not at all,\n"
                     "waiting up to --wait SECONDS (default 30) for workstations to let go. The copy\n"
                     "is checked as verify checks a data directory before it gets its name, so a\n"
                     "half or unsound copy never looks like a backup. To restore, copy the eight\n"
                     "files back into a data directory that no board has open.",
                     &run_backup});

}  // namespace
}  // namespace tavlex::ctl
