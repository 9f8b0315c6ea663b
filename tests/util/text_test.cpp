#include "util/text.h"

#include <gtest/gtest.h>

namespace tavlex::util {
namespace {

TEST(Text, TrimUpperPad) {
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(rtrim("  a  "), "  a");
  EXPECT_EQ(ltrim("  a  "), "a  ");
  EXPECT_EQ(trim("    "), "");
  EXPECT_EQ(upper("Jane Doe-ß1"), "JANE DOE-ß1");
  EXPECT_EQ(padr("abc", 5), "abc  ");
  EXPECT_EQ(padr("abcdef", 3), "abc");
  EXPECT_EQ(padl("7", 3), "  7");
}

// Names are UTF-8 text: every letter is upper-cased, bytes that are not
// UTF-8 stay as they are, and a cut to a field width never divides a
// character (a divided one would make the field invalid text).
TEST(Text, UnicodeUpperAndCuts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Zoë Müller", "ZOË MÜLLER"},
      {"ørsted åsa", "ØRSTED ÅSA"},
      {"łukasz żak", "ŁUKASZ ŻAK"},        // Latin Extended-A, every second character
      {"σοφία", "ΣΟΦΊΑ"},                  // Greek with an accent
      {"дмитрий ёлкин", "ДМИТРИЙ ЁЛКИН"},  // Cyrillic
      {"ÿ", "Ÿ"},                          // one byte pair to another range
      {"straße", "STRAßE"},                // no single upper-case letter: kept
      {"caf\xE9 x", "CAF\xE9 X"},          // Latin-1 bytes, not UTF-8: kept
      {"\xC3", "\xC3"},                    // a sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(upper(c.in), c.out) << c.in;
  EXPECT_TRUE(same_name(" zoë ", "ZOË"));

  // "ë" is two bytes: a cut between them backs off to before it.
  EXPECT_EQ(padr("Zoë", 3), "Zo ");
  EXPECT_EQ(padr("Zoë", 4), "Zoë");
  EXPECT_EQ(padr("a€", 3), "a  ");  // "€" is three bytes
  EXPECT_EQ(padr("a€b", 4), "a€");
  EXPECT_EQ(padr("\xE9\xE9\xE9", 2), "\xE9\xE9");  // not UTF-8: cut by bytes
  EXPECT_EQ(fit_bytes(std::string(63, 'A') + "ë", 64), 63u);
}

TEST(Text, NameAndCodeComparison) {
  EXPECT_TRUE(same_name("  jane doe ", "JANE DOE"));
  EXPECT_FALSE(same_name("JANE", "JANE DOE"));
  EXPECT_TRUE(equal_constant_time("SECRET", "SECRET"));
  EXPECT_FALSE(equal_constant_time("SECRET", "SECRET1"));
  EXPECT_FALSE(equal_constant_time("SECRET", "SECRFT"));
  EXPECT_TRUE(equal_constant_time("", ""));
}

TEST(Text, ControlCharactersAreCleanedOnTheWayInAndShownAsQuestionMarksOnTheWayOut) {
  struct Case {
    std::string in, cleaned, printed;
  } cases[] = {
      {"back soon", "back soon", "back soon"},
      {"back soon\nO | BOSS | fired | \x1B[2J", "back soon O | BOSS | fired |  [2J",
       "back soon?O | BOSS | fired | ?[2J"},
      {"tab\there\r\x7F", "tab here  ", "tab?here??"},
      {std::string("JOHN\0SMITH", 10), "JOHN", "JOHN?SMITH"},
      // Letters beyond ASCII stay; C1 controls go, as UTF-8 characters and as lone bytes.
      {"M\xC3\xBCller \xE2\x82\xAC", "M\xC3\xBCller \xE2\x82\xAC", "M\xC3\xBCller \xE2\x82\xAC"},
      {"a\xC2\x9B"
       "2Jb",
       "a 2Jb", "a?2Jb"},
      {"a\x9B"
       "2Jb\xE9",
       "a 2Jb\xE9", "a?2Jb\xE9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clean_text(c.in), c.cleaned) << c.in;
    EXPECT_EQ(printable(c.in), c.printed) << c.in;
  }
}

}  // namespace
}  // namespace tavlex::util
