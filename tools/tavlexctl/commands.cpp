/*
 * Parses tavlexctl's command line and hands it to one of the verbs that register themselves from
 * their own files. Each verb's file builds a static Registrar, which stores its Verb in a map that
 * lives inside a function, so the map exists whichever file's static objects are built first. run
 * answers the overview, version and a verb's help itself, then splits the arguments into DATADIR,
 * VERB and an Args. Last, it calls that verb's run. Args marks each word as taken while a verb
 * reads its options, flags and positional words, so finish can report whatever nothing took.
 * output_written turns a failure to write standard output into a failing exit code.
 */
#include "commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "shell/usage.h"
#include "util/text.h"
#include "util/version.h"

namespace tavlex::ctl {

namespace {

// A map local to the function is built on its first call, so a Registrar built before this file's
// statics can still use it.
std::map<std::string, Verb>& verbs() {
  static std::map<std::string, Verb> v;
  return v;
}

void print_overview(FILE* out) { std::fputs(util::help_text(program_help()).c_str(), out); }

bool is_help(const char* s) { return std::strcmp(s, "--help") == 0 || std::strcmp(s, "-h") == 0; }

// What was printed must reach standard output: a full disk behind it is a
// failure, never a success.
int output_written(int code) {
  // errno is read straight after fflush, before ferror or anything else can change it.
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout)) return code;
  // When the flush worked but an earlier write failed, the cause of that write is no longer known,
  // so the message names no cause.
  std::fprintf(stderr, "tavlexctl: cannot write the output%s%s\n", flushed ? "" : ": ",
               flushed ? "" : std::strerror(error));
  // Only success becomes a failure: a usage error of 2 stays 2, and 0 becomes 1.
  return code == kOk ? kFailure : code;
}

}  // namespace

// A second verb with the same name replaces the first one in the map.
Registrar::Registrar(const Verb& verb) { verbs()[verb.name] = verb; }

const std::map<std::string, Verb>& all_verbs() { return verbs(); }

util::ProgramHelp program_help() {
  util::ProgramHelp help{
      .name = "tavlexctl",
      .summary = "the command-line tool of the Tavlex in-out board",
      .usage = {"tavlexctl DATADIR VERB [options]", "tavlexctl VERB --help", "tavlexctl --help | --version"},
      .description =
          "Works on the board's tables in DATADIR from the shell, scripts and cron jobs.\n"
          "Each verb does what one of the board's commands does, taking the same locks,\n"
          "so it runs safely while boards are open on other workstations. DATADIR is\n"
          "always given: the tool reads no \"DataPath\". \"tavlexctl VERB --help\" explains\n"
          "one verb.",
      .sections = {{.title = "Options",
                    .text = "",
                    .entries = {{"--help, -h", "show this text (after a verb: the verb's help) and exit"},
                                {"--version", "show the version and exit"}},
                    .command_terms = true,
                    .terms_only = false},
                   {.title = "Verbs", .text = "", .entries = {}, .command_terms = true, .terms_only = true},
                   {.title = "Exit status",
                    .text = "",
                    .entries = {{"0", "success"},
                                {"1", "failure; the message is on standard error"},
                                {"2", "wrong usage; the verb's synopsis is on standard error"}},
                    .command_terms = false,
                    .terms_only = false},
                   {.title = "Environment",
                    .text = "",
                    .entries = shell::person_environment(),
                    .command_terms = false,
                    .terms_only = false}},
      .see_also = {"tavlex(1)"},
  };
  // Index 1 is the "Verbs" section, left empty above; the map gives the verbs in name order.
  for (const auto& [name, verb] : verbs())
    help.sections[1].entries.push_back({std::string("tavlexctl ") + verb.synopsis, verb.help});
  return help;
}

// Only the first untaken "--name" is read. A repeated option stays untaken, and finish reports it.
// The next word is taken as the value even when it starts with "--".
std::optional<std::string> Args::option(const std::string& name) {
  const std::string opt = "--" + name;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (taken_[i] || words_[i] != opt) continue;
    taken_[i] = true;
    // A trailing "--name" with no value marks the arguments bad, so finish later fails.
    if (i + 1 >= words_.size()) {
      bad_ = true;
      std::fprintf(stderr, "tavlexctl: option %s needs a value\n", opt.c_str());
      return std::nullopt;
    }
    taken_[i + 1] = true;
    return words_[i + 1];
  }
  return std::nullopt;
}

bool Args::flag(const std::string& name) {
  const std::string opt = "--" + name;
  for (std::size_t i = 0; i < words_.size(); ++i)
    if (!taken_[i] && words_[i] == opt) return taken_[i] = true;
  return false;
}

// Must come after every option() call, or an option's value would be returned as a positional
// word. A word counts as an option only when it is longer than two characters and starts with
// "--", so "-", "--" and "-x" are positional.
std::vector<std::string> Args::positional() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words_.size(); ++i)
    if (!taken_[i] && !(words_[i].size() > 2 && words_[i].rfind("--", 0) == 0)) {
      taken_[i] = true;
      out.push_back(words_[i]);
    }
  return out;
}

// Reports every untaken word, not just the first. It also fails when option() met a missing value
// earlier.
bool Args::finish(const std::string& verb) {
  for (std::size_t i = 0; i < words_.size(); ++i)
    if (!taken_[i]) {
      std::fprintf(stderr, "tavlexctl %s: unexpected argument '%s'\n", verb.c_str(), words_[i].c_str());
      bad_ = true;
    }
  return !bad_;
}

bool on_off(const std::optional<std::string>& text, std::optional<bool>& out) {
  // An absent option leaves out untouched and is not an error.
  if (!text) return true;
  const std::string v = util::upper(*text);
  if (v != "ON" && v != "OFF") return false;
  out = v == "ON";
  return true;
}

int fail(const std::string& message) {
  // A message may quote a name or a comment from a table: never a control character.
  std::fprintf(stderr, "tavlexctl: %s\n", util::printable(message).c_str());
  return kFailure;
}

// Verbs call this with an empty message once finish has printed the cause. A name that is not a
// verb gets no synopsis line.
int usage(const std::string& verb, const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "tavlexctl %s: %s\n", verb.c_str(), message.c_str());
  auto it = verbs().find(verb);
  if (it != verbs().end()) std::fprintf(stderr, "Usage: tavlexctl %s\n", it->second.synopsis);
  return kUsage;
}

namespace {

// Checks run in this order: no arguments, overview help, version, a verb's help, and only then
// DATADIR VERB.
int run_command(int argc, char* argv[]) {
  if (argc < 2) {
    print_overview(stderr);
    return kUsage;
  }
  if (is_help(argv[1])) {
    print_overview(stdout);
    return kOk;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("tavlexctl %s\n", util::kProgramVersion);
    return kOk;
  }
  // "tavlexctl VERB --help" and "tavlexctl DATADIR VERB --help" both show the verb's help.
  for (int i = 1; i < argc && i <= 2; ++i) {
    auto it = verbs().find(argv[i]);
    if (it == verbs().end()) continue;
    for (int j = i + 1; j < argc; ++j)
      if (is_help(argv[j])) {
        std::printf("Usage: tavlexctl %s\n\n%s\n", it->second.synopsis, it->second.help);
        return kOk;
      }
  }
  // A single word that is neither help nor a verb, such as a lone DATADIR, gets the overview.
  if (argc < 3) {
    print_overview(stderr);
    return kUsage;
  }
  auto it = verbs().find(argv[2]);
  if (it == verbs().end()) {
    std::fprintf(stderr, "tavlexctl: unknown verb '%s'\n", argv[2]);
    print_overview(stderr);
    return kUsage;
  }
  std::string datadir = argv[1];
  while (datadir.size() > 1 && datadir.back() == '/') datadir.pop_back();
  Args args(std::vector<std::string>(argv + 3, argv + argc));
  return it->second.run(datadir, args);
}

}  // namespace

// Every path, help and errors included, passes through output_written, so a failed write to stdout
// is never reported as success.
int run(int argc, char* argv[]) { return output_written(run_command(argc, argv)); }

}  // namespace tavlex::ctl
