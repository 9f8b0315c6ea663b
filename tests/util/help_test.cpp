/*
 * Checks the help renderings of one sample ProgramHelp. help_text lays it out as terminal text,
 * and man_page turns it into roff with escapes and fonts. is_placeholder is checked separately: it
 * tells which capital words stand for values, and those are set in italic in the manual page.
 */
#include "util/help.h"

#include <gtest/gtest.h>

namespace tavlex::util {
namespace {

// The sample covers several layouts: a short and a long option term, a section that prints only
// its terms, a section whose terms are not commands, and text with a leading dot and a backslash.
ProgramHelp sample() {
  return {.name = "tool",
          .summary = "does things",
          .usage = {"tool DATADIR [--all]", "tool --help"},
          .description = "First line\nsecond line.\n\n.dot at a line start, a \\ backslash.",
          .sections = {{.title = "Options",
                        .text = "",
                        .entries = {{"--all", "every one\nof them"}, {"--a-very-long-option", "text"}},
                        .command_terms = true,
                        .terms_only = false},
                       {.title = "Verbs",
                        .text = "",
                        .entries = {{"tool DATADIR go N [--by-status]", "Goes (see --by-status)."}},
                        .command_terms = true,
                        .terms_only = true},
                       {.title = "Exit status",
                        .text = "",
                        .entries = {{"0", "success"}},
                        .command_terms = false,
                        .terms_only = false}},
          .see_also = {"other(1)"}};
}

TEST(Help, TextLinesUpShortTermsAndPutsLongOnesAbove) {
  // Short terms share one column with their text starting two spaces after them, and continuation
  // lines keep that indent; a term too long for the column gets its own line, with the text six
  // spaces in below it.
  EXPECT_EQ(help_text(sample()),
            "Usage: tool DATADIR [--all]\n"
            "       tool --help\n"
            "\n"
            "First line\nsecond line.\n\n.dot at a line start, a \\ backslash.\n"
            "\n"
            "Options:\n"
            "  --all  every one\n"
            "         of them\n"
            "  --a-very-long-option\n"
            "      text\n"
            "\n"
            "Verbs:\n"
            "  tool DATADIR go N [--by-status]\n"
            "\n"
            "Exit status:\n"
            "  0  success\n");
}

TEST(Help, ManualPageEscapesAndMarksUp) {
  // The second argument becomes the source field of the .TH line.
  const std::string man = man_page(sample(), "Tool 1.0");
  // Each fragment is searched for on its own, so only its presence is checked, not its order
  // within the page.
  for (const char* line : {
           ".TH TOOL 1 \"\" \"Tool 1.0\" \"User Commands\"\n",
           ".SH NAME\ntool \\- does things\n",
           "\\fBtool\\fR \\fIDATADIR\\fR [\\fB\\-\\-all\\fR]\n.br\n\\fBtool\\fR \\fB\\-\\-help\\fR\n",
           "First line\nsecond line.\n.PP\n\\&.dot at a line start, a \\e backslash.\n",
           ".TP\n\\fB\\-\\-all\\fR\nevery one\nof them\n",
           // Every verb's whole help is in the manual; in prose an option is
           // set with minus signs, a word's hyphen is left alone.
           ".TP\n\\fBtool\\fR \\fIDATADIR\\fR go \\fIN\\fR [\\fB\\-\\-by\\-status\\fR]\nGoes (see "
           "\\-\\-by\\-status).\n",
           ".SH \"EXIT STATUS\"\n.TP\n\\fB0\\fR\nsuccess\n",
           ".SH \"SEE ALSO\"\n\\fBother\\fR(1)\n",
       })
    EXPECT_NE(man.find(line), std::string::npos) << line << "\nin\n" << man;
}

TEST(Help, PlaceholdersAreCapitalWordsButNotTwoLetterValues) {
  // "HH:MM" counts as a placeholder, but two-letter capital values such as "US", lower-case words,
  // numbers, mixed case and the empty word do not.
  for (const char* w : {"DATADIR", "N", "HH:MM", "TEXT"}) EXPECT_TRUE(is_placeholder(w)) << w;
  for (const char* w : {"US", "GE", "acty", "12", "", "Name"}) EXPECT_FALSE(is_placeholder(w)) << w;
}

}  // namespace
}  // namespace tavlex::util
