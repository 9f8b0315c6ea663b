/*
 * Holds the board's command-line help as data: the environment entries shared with the
 * command-line tool, and the full help structure. person_environment returns a fresh list on each
 * call, so a caller can extend it. board_help builds its structure once and returns a reference to
 * that same object on every call.
 */
#include "shell/usage.h"

namespace tavlex::shell {

namespace {

// a is taken by value, so the caller's vector is moved or copied in, and b's entries follow a's in
// order.
std::vector<util::HelpEntry> with(std::vector<util::HelpEntry> a, const std::vector<util::HelpEntry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// The list is returned by value, so each caller gets its own copy; board_help's Environment
// section extends it with the two XDG entries that appear only in the board's help.
std::vector<util::HelpEntry> person_environment() {
  // Each entry pairs a term with its description; multi-line descriptions carry their own "\n"
  // breaks.
  return {{"TAVLEX_NETWORK=none",
           "no network shell: \"UserName\" in KESTRIN.INI or the log-on dialog names\n"
           "the person; otherwise the operating-system account does"},
          {"TAVLEX_WINDIR", "the directory of the person's KESTRIN.INI"},
          {"XDG_CONFIG_HOME",
           "the directory of the person's KESTRIN.INI when TAVLEX_WINDIR is not set\n"
           "(default ~/.config)"}};
}

const util::ProgramHelp& board_help() {
  // This is a function-local static: it is built on the first call and kept until the program
  // ends, so the returned reference stays valid. Designated initialisers must follow the members'
  // declaration order, so a new field has to be placed at its position in ProgramHelp and
  // HelpSection. The exit status and file entries are plain text here; nothing in this function
  // ties them to the program's real endings or paths.
  static const util::ProgramHelp help{
      .name = "tavlex",
      .summary = "the in-out board of an office",
      .usage = {"tavlex [DATADIR]", "tavlex --wall [DATADIR]", "tavlex --help | --version"},
      .description =
          "Starts the Tavlex network in-out board on DATADIR, the directory that holds\n"
          "the board's tables (SYST.DB, USER.DB, ACTY.DB, ERRS.DB and their index files).\n"
          "Every workstation of the office runs tavlex on the same DATADIR.\n"
          "\n"
          "Without DATADIR the board takes \"DataPath\" of section [TAVLEX] from the\n"
          "person's KESTRIN.INI, else from the first system-wide KESTRIN.INI that names\n"
          "one. When neither does, it asks once for the office's shared data folder and\n"
          "keeps the answer as \"DataPath\" in the person's KESTRIN.INI. When the board\n"
          "reads the person's name from KESTRIN.INI, its \"DataPath\" replaces DATADIR.\n"
          "\n"
          "With --wall the board is shown full-screen in large type for a screen at the\n"
          "reception or in a corridor: who is in, out or unavailable, with each person's\n"
          "due-back and comment, in pages that turn every 10 seconds. It signs nobody on\n"
          "and writes nothing; without DATADIR it takes the configured \"DataPath\" and\n"
          "ends when there is none. Esc or Ctrl+Q asks before it closes.",
      .sections =
          {
              {.title = "Options",
               .text = "",
               .entries = {{"--wall", "show the board full-screen and read-only, as a wall display"},
                           {"--help", "show this text and exit"},
                           {"--version", "show the version and exit"}},
               .command_terms = true,
               .terms_only = false},
              {.title = "Exit status",
               .text = "",
               .entries = {{"0", "the board was closed"},
                           {"1", "start-up ended: a check failed, or no data folder was chosen"},
                           {"2", "wrong usage"}},
               .command_terms = false,
               .terms_only = false},
              {.title = "Environment",
               .text = "",
               .entries = with(person_environment(),
                               {{"XDG_CONFIG_DIRS",
                                 "the directories searched in order for the system-wide KESTRIN.INI\n"
                                 "(default /etc/xdg)"},
                                {"XDG_DATA_HOME",
                                 "where the first-run dialog offers a personal data folder, \"tavlex/data\"\n"
                                 "in it (default ~/.local/share)"}}),
               .command_terms = false,
               .terms_only = false},
              {.title = "Files",
               .text = "",
               .entries = {{"~/.config/KESTRIN.INI",
                            "the person's initialisation file: \"DataPath\" and \"UserName\" in\n"
                            "section [TAVLEX]"},
                           {"/etc/xdg/KESTRIN.INI",
                            "the system-wide default: \"DataPath\" in section [TAVLEX], for every\n"
                            "person whose own KESTRIN.INI names no data directory"}},
               .command_terms = false,
               .terms_only = false},
          },
      .see_also = {"tavlexctl(1)"},
  };
  return help;
}

}  // namespace tavlex::shell
