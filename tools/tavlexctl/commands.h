// The verbs of tavlexctl. Each verb lives in its own file and registers itself
// with a static Registrar, so adding a verb touches no other file.
//
// Exit codes: 0 success, 1 failure (message on standard error), 2 wrong usage.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/help.h"

namespace tavlex::ctl {

enum Exit { kOk = 0, kFailure = 1, kUsage = 2 };

// The arguments after DATADIR and VERB: options ("--name VALUE" or "--flag")
// and positional words, in order.
class Args {
 public:
  Args(std::vector<std::string> words) : words_(std::move(words)) {}
  // The value of "--name VALUE"; none when absent. Sets a usage error when the
  // option is the last word.
  std::optional<std::string> option(const std::string& name);
  bool flag(const std::string& name);     // "--name" present
  std::vector<std::string> positional();  // what no option() or flag() took
  // Call after taking every option: an unknown option or a missing value is a
  // usage error (message printed).
  bool finish(const std::string& verb);

 private:
  std::vector<std::string> words_;
  std::vector<bool> taken_ = std::vector<bool>(words_.size(), false);
  bool bad_ = false;
};

struct Verb {
  const char* name;
  const char* synopsis;  // e.g. "DATADIR summary"
  const char* help;      // what the verb does, its options
  int (*run)(const std::string& datadir, Args& args);
};

struct Registrar {
  explicit Registrar(const Verb& verb);
};

int run(int argc, char* argv[]);

// Every verb, by name.
const std::map<std::string, Verb>& all_verbs();
// The tool's description with its verbs: "tavlexctl --help" and its manual page.
util::ProgramHelp program_help();
// The value of an "on"/"off" option (any case) into `out`, which stays none
// when the option was not given; false for any other value.
bool on_off(const std::optional<std::string>& text, std::optional<bool>& out);

// Prints "tavlexctl: MESSAGE" on standard error and returns kFailure.
int fail(const std::string& message);
// Prints the message and the verb's synopsis on standard error; returns kUsage.
int usage(const std::string& verb, const std::string& message);

}  // namespace tavlex::ctl
