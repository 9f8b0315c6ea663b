/*
 * Tests INOUTINI, which sets CMYSTAT from the user table's record whose name equals MUSERNAME in
 * full, case aside. When no record matches or the table cannot be opened, it leaves CMYSTAT as it
 * was.
 */
#include "shell/board_steps.h"

#include <gtest/gtest.h>

#include "store/tables.h"
#include "support/board.h"
#include "util/text.h"

namespace tavlex::shell {
namespace {

TEST(Inoutini, TakesTheStatusFromThePersonsRecord) {
  test::Board b;
  b.open_users();
  b.add_person("ANNA BERG", "O");
  b.add_person("ANNA", "U");
  b.db.close_all();

  // MUSERNAME is held padded to 64 characters, so the lookup must match the whole name, not a
  // prefix.
  b.st.user.MUSERNAME = util::padr("ANNA", 64);
  INOUTINI(b.env);
  EXPECT_EQ(b.st.shell.CMYSTAT, "U");  // not ANNA BERG, whose name begins the same
  EXPECT_FALSE(b.db.used());

  b.st.user.MUSERNAME = util::padr("anna berg", 64);
  INOUTINI(b.env);
  EXPECT_EQ(b.st.shell.CMYSTAT, "O");
}

TEST(Inoutini, KeepsTheStatusWhenThePersonOrTheTableIsMissing) {
  test::Board b;
  b.st.shell.CMYSTAT = "I";
  b.st.user.MUSERNAME = util::padr("NOBODY", 64);
  INOUTINI(b.env);
  EXPECT_EQ(b.st.shell.CMYSTAT, "I");

  store::Session other;
  ASSERT_TRUE(other.use(b.path(store::kUserFile), store::kUserAlias, store::OpenMode::Exclusive));
  b.st.shell.CMYSTAT = "O";
  INOUTINI(b.env);
  EXPECT_EQ(b.st.shell.CMYSTAT, "O");
  EXPECT_EQ(b.db.selected(), 1);
}

}  // namespace
}  // namespace tavlex::shell
