// Session::read_order read twice in one session, with another workstation's
// change in between: the second read holds the records as the file holds them
// then, not as an earlier read or walk of the session saw them.
#include <gtest/gtest.h>

#include "store/session.h"
#include "store/tables.h"
#include "support/tempdir.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

std::vector<std::string> statuses(Session& s) {
  Session::OrderRows rows;
  EXPECT_TRUE(s.read_order(rows).ok());
  std::vector<std::string> out;
  for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(util::trim(s.view(rows.record(i)).get_c("USERSTAT")));
  return out;
}

TEST(ReadOrder, ASecondReadSeesAnotherWorkstationsChange) {
  test::TempDir dir;
  const std::string dbf = dir.file(kUserFile), n1 = dir.file(kUserN1File);
  ASSERT_TRUE(Session::create_table(dbf, user_fields()).ok());
  Session mine;
  ASSERT_TRUE(mine.use(dbf, kUserAlias, OpenMode::Exclusive));
  ASSERT_TRUE(mine.index_on(kUserN1Key, n1).ok());
  mine.close_all();
  mine.set_deleted(true);
  ASSERT_TRUE(mine.use(dbf, kUserAlias));
  ASSERT_TRUE(mine.ord_list_add(n1).ok());
  for (const char* name : {"ANNA", "BERT"}) {
    ASSERT_TRUE(mine.append_blank());
    ASSERT_TRUE(mine.put_c("USERNAME", name).ok());
    ASSERT_TRUE(mine.put_c("USERSTAT", "I").ok());
    mine.unlock();
  }
  mine.go_top();
  EXPECT_EQ(statuses(mine), (std::vector<std::string>{"I", "I"}));

  Session other;
  ASSERT_TRUE(other.use(dbf, kUserAlias));
  ASSERT_TRUE(other.ord_list_add(n1).ok());
  ASSERT_TRUE(other.seek("ANNA") && other.rlock());
  ASSERT_TRUE(other.put_c("USERSTAT", "O").ok());
  other.unlock();
  ASSERT_TRUE(other.seek("BERT") && other.rlock());
  ASSERT_TRUE(other.delete_record().ok());
  other.unlock();

  EXPECT_EQ(statuses(mine), (std::vector<std::string>{"O"}));
}

}  // namespace
}  // namespace tavlex::store
