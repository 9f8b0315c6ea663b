#include "support/board.h"

#include <gtest/gtest.h>

#include "store/dbcheck.h"
#include "store/people.h"
#include "store/tables.h"

namespace tavlex::test {

Board::Board(bool create) {
  st.MDATAPATH = dir.str();
  st.MUSERNAME = std::string("TEST PERSON") + std::string(53, ' ');
  db.set_deleted(true);
  if (create) {
    Status s = store::create_missing_tables(env);
    EXPECT_TRUE(s.ok()) << (s ? "" : s.error().message);
  }
}

void Board::open_users() {
  db.select(1);
  ASSERT_TRUE(store::open_people(env).ok());
}

void Board::add_person(const std::string& name, const std::string& status) {
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(store::write_user_defaults(db).ok());
  ASSERT_TRUE(db.put_c("USERNAME", name).ok());
  ASSERT_TRUE(db.put_c("USERSTAT", status).ok());
  db.unlock();
}

}  // namespace tavlex::test
