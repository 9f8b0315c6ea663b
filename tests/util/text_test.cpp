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

TEST(Text, NameAndCodeComparison) {
  EXPECT_TRUE(same_name("  jane doe ", "JANE DOE"));
  EXPECT_FALSE(same_name("JANE", "JANE DOE"));
  EXPECT_TRUE(equal_constant_time("SECRET", "SECRET"));
  EXPECT_FALSE(equal_constant_time("SECRET", "SECRET1"));
  EXPECT_FALSE(equal_constant_time("SECRET", "SECRFT"));
  EXPECT_TRUE(equal_constant_time("", ""));
}

}  // namespace
}  // namespace tavlex::util
