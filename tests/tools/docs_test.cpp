// The bash completion of tavlexctl, made by make_docs from the verb list, run
// in bash as the shell's completion would run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/process.h"
#include "support/tempdir.h"

namespace tavlex {
namespace {

// Each test gets a fresh temporary directory, and SetUp generates the completion script into it
// before any case runs.
struct Completion : ::testing::Test {
  test::TempDir dir;
  std::string script = dir.file("tavlexctl.bash");

  void SetUp() override {
    // make_docs gets the output directory and the template, and must write tavlexctl.bash into
    // that directory, because `script` is read from there.
    ASSERT_EQ(test::run_program(test::bin_path("make_docs"),
                                {dir.str(), std::string(TAVLEX_SOURCE_DIR) + "/dist/tavlexctl.bash.in"}),
              0);
  }

  // What bash offers for the last word of `words` (sorted, one line).
  std::string complete(std::vector<std::string> words) {
    // Inside bash -c, "bash" becomes $0, the script path $1 and the word index $2, and the words
    // follow; the two shifts leave only the words for COMP_WORDS. For {"tavlexctl", "/d", "re"},
    // COMP_CWORD is 2, so the third word is the one completed.
    std::vector<std::string> args = {"-c",
                                     "source \"$1\"; shift; COMP_CWORD=$1; shift; COMP_WORDS=(\"$@\"); _tavlexctl; "
                                     "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '",
                                     "bash", script, std::to_string(words.size() - 1)};
    args.insert(args.end(), words.begin(), words.end());
    std::string out;
    // COMPREPLY is sorted byte-wise (LC_ALL=C) and joined with spaces, so each expected string
    // must list its offers in that order.
    EXPECT_EQ(test::run_program("/bin/bash", args, &out), 0);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // An empty offer ends as an empty string once the newline paste adds is removed.
    return out;
  }
};

TEST_F(Completion, OffersVerbsOptionsAndTheirValues) {
  // The backups directory and board.txt give the path cases below something to complete: backup
  // must offer the directory and import the file.
  std::filesystem::create_directories(dir.file("backups"));
  std::ofstream(dir.file("board.txt")) << "x";
  struct Case {
    std::vector<std::string> words;
    std::string offered;
  };
  for (const Case& c : {
           // The last word of each case is the one being completed; a trailing "" asks for
           // everything possible at that position.
           Case{{"tavlexctl", "--"}, "--help --version"},
           Case{{"tavlexctl", "/d", "re"}, "reindex report"},
           Case{{"tavlexctl", "/d", "b"}, "backup"},
           Case{{"tavlexctl", "init", ""}, "--help"},
           Case{{"tavlexctl", "/d", "setup", "--date", ""}, "AN BR FR GE IT US"},
           Case{{"tavlexctl", "/d", "setup", "--absence", ""}, ""},
           Case{{"tavlexctl", "/d", "setup", "--clock", "1"}, "12"},
           Case{{"tavlexctl", "/d", "report", ""}, "acty errs roll-call tvlx user"},
           Case{{"tavlexctl", "/d", "report", "--file", "x", ""}, "acty errs roll-call tvlx user"},
           Case{{"tavlexctl", "/d", "report", "tvlx", "--widths", "f"}, "fit full"},
           Case{{"tavlexctl", "/d", "report", "tvlx", "--p"}, "--pdf"},
           Case{{"tavlexctl", "/d", "list", "--format", ""}, "csv json text"},
           Case{{"tavlexctl", "/d", "report", "tvlx", ""}, ""},
           Case{{"tavlexctl", "/d", "out", "ANNA", "--co"}, "--code --comment --contact"},
           Case{{"tavlexctl", "/d", "backup", "--"}, "--help --wait"},
           Case{{"tavlexctl", "/d", "backup", dir.file("b")}, dir.file("backups")},
           Case{{"tavlexctl", "/d", "import", dir.file("board")}, dir.file("board.txt")},
           Case{{"tavlexctl", "/d", "no-such-verb", ""}, ""},
       }) {
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    SCOPED_TRACE(line);
    // SCOPED_TRACE labels a failure with the words of its case.
    EXPECT_EQ(complete(c.words), c.offered);
  }
}

// The verbs are read from --help, so any verb added to the tool but not to the completion fails
// this test.
TEST_F(Completion, OffersEveryVerbOfTheTool) {
  std::string help;
  ASSERT_EQ(test::run_program(test::bin_path("tavlexctl"), {"--help"}, &help), 0);
  std::istringstream in(help);
  std::string verbs;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  tavlexctl DATADIR ", 0) == 0) {
      // 20 is the length of the "  tavlexctl DATADIR " prefix; the verb is the word that follows
      // it.
      const std::string rest = line.substr(20);
      verbs += (verbs.empty() ? "" : " ") + rest.substr(0, rest.find(' '));
    }
  // The joined verbs must match the completion's C-sorted output, so --help must list its verbs in
  // that same order.
  EXPECT_EQ(complete({"tavlexctl", "/d", ""}), verbs);
}

}  // namespace
}  // namespace tavlex
