/*
 * Checks that KeyExpr compiles the board's key expressions against a field layout, reports each
 * key's length and decimals, and evaluates keys from a raw record and a record number. The helpers
 * lay out fields and build records by hand, so each case gives eval exact bytes. It also checks
 * xbase_str's number formatting, and that every expression outside the supported set fails as
 * Unsupported.
 */
#include "store/key_expr.h"

#include <gtest/gtest.h>

#include "store/tables.h"

namespace tavlex::store {
namespace {

// Fields are placed end to end from offset 1, so byte 0 of a record belongs to no field; widths 10
// and 5 would give offsets 1 and 11.
std::vector<DbfField> layout(const std::vector<FieldDef>& defs) {
  std::vector<DbfField> out;
  std::uint32_t off = 1;
  for (const auto& d : defs) {
    out.push_back({d, off});
    off += static_cast<std::uint32_t>(d.width);
  }
  return out;
}

// The record is one byte longer than all the field widths together and starts blank. Only the name
// (field 0) and the status (field 10) are written, so every other field stays blank.
std::string user_record(const std::vector<DbfField>& fields, const std::string& name, const std::string& stat) {
  std::uint32_t len = 1;
  for (const auto& f : fields) len += static_cast<std::uint32_t>(f.def.width);
  std::string rec(len, ' ');
  rec.replace(fields[0].offset, name.size(), name);
  rec.replace(fields[10].offset, stat.size(), stat);  // USERSTAT
  return rec;
}

TEST(KeyExpr, TheBoardsKeysWithTheirLengths) {
  const auto user = layout(user_fields());
  const std::string ada = user_record(user, "Ada Lovelace", "O");
  struct Case {
    const char* text;
    std::string record;
    std::uint32_t recno;
    int len, dec;
    std::string key;
  };
  // The expected name key comes from user_name_key, so the cases follow the same case and padding
  // rules as the board rather than a literal.
  const std::string name64 = user_name_key("ADA LOVELACE");
  // The N2 rows show the status prefix: "O" gives 1 and "I" gives 3, while a blank and the unknown
  // "Q" both give 0. The two kLogKey rows show that records 1 and 12 give different 10-byte keys.
  const std::vector<Case> cases = {
      {kUserN1Key, ada, 1, 64, 0, name64},
      {"UPPER( username )", ada, 1, 64, 0, name64},
      {kUserN2Key, ada, 1, 65, 0, "1" + name64},
      {kUserN2Key, user_record(user, "X", "U"), 1, 65, 0, user_status_key("U", "X")},
      {kUserN2Key, user_record(user, "X", "I"), 1, 65, 0, "3" + user_name_key("X")},
      {kUserN2Key, user_record(user, "X", " "), 1, 65, 0, "0" + user_name_key("X")},  // blank status first
      {kUserN2Key, user_record(user, "X", "Q"), 1, 65, 0, "0" + user_name_key("X")},
      {kLogKey, ada, 1, 10, 0, ",,,,,,,,,+"},
      {kLogKey, ada, 12, 10, 0, ",,,,,,,,+*"},
      {"-recno()", ada, 1000, 10, 0, ",,,,,,+,,,"},
      {"RecNo()", ada, 5, 10, 0, "0000000005"},
      {"Str(USERLOGS,3)+USERSTAT", user_record(user, "", "I"), 1, 4, 0, "  0I"},
      {"'A'+\"B\"", ada, 1, 2, 0, "AB"},
  };
  // Each case is compiled fresh against the user layout, and must report its length and decimals
  // before its evaluated key is compared.
  for (const auto& c : cases) {
    auto k = KeyExpr::compile(c.text, user);
    ASSERT_TRUE(k.ok()) << c.text << ": " << k.error().message;
    EXPECT_EQ(k->key_len(), c.len) << c.text;
    EXPECT_EQ(k->key_dec(), c.dec) << c.text;
    EXPECT_EQ(k->eval(c.record, c.recno), c.key) << c.text;
  }
  // Byte order of -RecNo() keys is newest first.
  auto k = KeyExpr::compile(kLogKey, user);
  ASSERT_TRUE(k.ok());
  // Going from 999 to 1000 adds a digit and going from 9 to 10 is a small step, so both kinds of
  // change are covered.
  EXPECT_LT(k->eval(ada, 1000), k->eval(ada, 999));
  EXPECT_LT(k->eval(ada, 10), k->eval(ada, 9));
}

// The test expects a bare numeric field to make a numeric key that takes its length and decimals
// from the field definition.
TEST(KeyExpr, NumericFieldKeysUseTheFieldsWidth) {
  const auto syst = layout(syst_fields());
  auto k = KeyExpr::compile("SYSTINCR", syst);
  ASSERT_TRUE(k.ok());
  EXPECT_TRUE(k->numeric());
  EXPECT_EQ(k->key_len(), 5);
  EXPECT_EQ(k->key_dec(), 2);
}

TEST(KeyExpr, StrRightAlignsRoundsAndStarsWhatDoesNotFit) {
  const struct {
    double value;
    int width, dec;
    const char* text;
  } cases[] = {
      {5, 3, 0, "  5"},      {-5, 3, 0, " -5"},   {-0.0, 2, 0, " 0"},    {123, 2, 0, "**"},
      {-12, 2, 0, "**"},     {-12, 3, 0, "-12"},  {2.5, 3, 0, "  3"},    {-2.5, 3, 0, " -3"},
      {1.25, 5, 1, "  1.3"}, {7, 6, 2, "  7.00"}, {1e300, 4, 0, "****"},
  };
  // Rounding is half away from zero: 2.5 gives 3 and -2.5 gives -3. A value that needs more places
  // than the width, like 123 in 2, becomes all stars, and -0.0 prints with no sign.
  for (const auto& c : cases) EXPECT_EQ(xbase_str(c.value, c.width, c.dec), c.text) << c.value;
}

TEST(KeyExpr, AnythingElseIsUnsupported) {
  const auto user = layout(user_fields());
  for (const char* text : {"", "trim(USERNAME)", "NOSUCHFIELD", "upper(USERNAME", "upper(USERNAME))", "USERNAME + 1",
                           "-USERNAME", "Str(USERNAME)", "At(USERSTAT)", "USERADMN", "Str(USERLOGS, USERLOGS)",
                           "USERNAME+USERNAME+USERNAME+USERNAME", "\"open", "USERNAME = 'X'", "RecNo(1)"}) {
    auto k = KeyExpr::compile(text, user);
    ASSERT_FALSE(k.ok()) << text;
    EXPECT_EQ(k.error().code, ErrorCode::Unsupported) << text;
    // Every failure must name the key expression in its message, whatever part of the text caused
    // it.
    EXPECT_NE(k.error().message.find("key expression"), std::string::npos) << k.error().message;
  }
}

}  // namespace
}  // namespace tavlex::store
