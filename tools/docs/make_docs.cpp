// make_docs OUTDIR COMPLETION_TEMPLATE: writes the manual pages tavlex.1 and
// tavlexctl.1 and the bash completion of tavlexctl (the template with the
// verbs filled in), made from the programs' own help texts and verb list when
// the programs are built, so none of them can fall behind.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/usage.h"
#include "tavlexctl/commands.h"
#include "util/help.h"
#include "util/version.h"

namespace {

using tavlex::ctl::Verb;

// What to offer for a value or a positional word of a synopsis: literal
// choices ("words acty errs"), "files", "dirs", or "none" (free text).
std::string action_for(const std::string& spec) {
  std::vector<std::string> parts;
  std::stringstream ss(spec);
  for (std::string p; std::getline(ss, p, '|');) parts.push_back(p);
  bool literal = !parts.empty();
  for (const std::string& p : parts) literal = literal && !p.empty() && !tavlex::util::is_placeholder(p);
  if (literal) {
    std::string out = "words";
    for (const std::string& p : parts) out += " " + p;
    return out;
  }
  for (const std::string& p : parts) {
    if (p == "FILE" || p == "PATH") return "files";
    if (p == "DEST" || p == "DIR") return "dirs";
  }
  return "none";
}

// A verb's options (with the action for the value of those that take one)
// and its positional words, read from its synopsis.
struct VerbWords {
  std::vector<std::pair<std::string, std::string>> options;  // action "" for a flag
  std::vector<std::string> positional;                       // one action each
};

VerbWords parse_synopsis(const Verb& verb) {
  std::string text = verb.synopsis;
  for (char& c : text)
    if (c == '[' || c == ']' || c == '\n') c = ' ';
  std::vector<std::string> tokens;
  std::stringstream ss(text);
  for (std::string t; ss >> t;) tokens.push_back(t);
  VerbWords out;
  std::size_t i = 0;
  if (i < tokens.size() && tokens[i] == "DATADIR") ++i;
  if (i < tokens.size() && tokens[i] == verb.name) ++i;
  for (; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "|") continue;
    if (t.rfind("--", 0) == 0) {
      std::string action;
      if (i + 1 < tokens.size() && tokens[i + 1] != "|" && tokens[i + 1].rfind("--", 0) != 0)
        action = action_for(tokens[++i]);
      out.options.emplace_back(t, action);
    } else {
      out.positional.push_back(action_for(t));
    }
  }
  return out;
}

// The completion script: the template with the verb list filled in.
std::string bash_completion(std::string script) {
  const auto& verbs = tavlex::ctl::all_verbs();
  std::string names, options, values, positional;
  for (const auto& [name, verb] : verbs) {
    names += (names.empty() ? "" : " ") + name;
    const VerbWords w = parse_synopsis(verb);
    std::string list;
    for (const auto& [opt, action] : w.options) {
      list += opt + " ";
      if (!action.empty()) values += "    \"" + name + " " + opt + "\") echo \"" + action + "\" ;;\n";
    }
    options += "    " + name + ") echo \"" + list + "--help\" ;;\n";
    for (std::size_t k = 0; k < w.positional.size(); ++k)
      if (w.positional[k] != "none")
        positional += "    \"" + name + " " + std::to_string(k) + "\") echo \"" + w.positional[k] + "\" ;;\n";
  }
  for (const auto& [mark, text] : {std::pair<std::string, std::string>{"@VERBS@", names},
                                   {"@OPTIONS@", options},
                                   {"@VALUES@", values},
                                   {"@POSITIONAL@", positional}}) {
    const auto at = script.find(mark);
    if (at != std::string::npos) script.replace(at, mark.size(), text);
  }
  return script;
}

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "make_docs: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_docs OUTDIR COMPLETION_TEMPLATE\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream script;
  script << in.rdbuf();
  if (!in || script.str().empty()) {
    std::fprintf(stderr, "make_docs: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string source = std::string("Tavlex ") + tavlex::util::kProgramVersion;
  const bool ok = write(dir + "/tavlex.1", tavlex::util::man_page(tavlex::shell::board_help(), source)) &&
                  write(dir + "/tavlexctl.1", tavlex::util::man_page(tavlex::ctl::program_help(), source)) &&
                  write(dir + "/tavlexctl.bash", bash_completion(script.str()));
  return ok ? 0 : 1;
}
