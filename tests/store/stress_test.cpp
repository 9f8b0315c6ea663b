// Several workstations, as separate processes, checking people in and out and
// writing both logs at once; afterwards every table must agree with its indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "store/logs.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

using test::Board;

// Walks the table in natural order (deleted records visible) and each of its
// orders; every record must appear exactly once in every order, in key order.
void expect_consistent(const std::string& table, const std::vector<std::string>& indexes,
                       const std::function<std::string(Session&, int order)>& key_of) {
  Session db;
  db.set_deleted(false);
  ASSERT_TRUE(db.use(table, "T", OpenMode::Shared));
  for (const auto& ix : indexes) ASSERT_TRUE(db.ord_list_add(ix).ok()) << ix;
  const std::uint32_t count = db.lastrec();
  for (int order = 1; order <= static_cast<int>(indexes.size()); ++order) {
    db.set_order(order);
    std::vector<std::uint32_t> seen;
    std::string previous;
    for (db.go_top(); !db.eof(); db.skip()) {
      const std::string key = key_of(db, order);
      EXPECT_LE(previous, key) << "order " << order << " out of key order at record " << db.recno();
      previous = key;
      seen.push_back(db.recno());
      ASSERT_LE(seen.size(), count) << "order " << order << " has more entries than the table";
    }
    std::sort(seen.begin(), seen.end());
    std::vector<std::uint32_t> all(count);
    for (std::uint32_t i = 0; i < count; ++i) all[i] = i + 1;
    EXPECT_EQ(seen, all) << table << " order " << order;
  }
}

TEST(Stress, ConcurrentCheckInsAndLogsLoseNothing) {
  Board b;
  b.open_users();
  constexpr int kPeople = 40;
  for (int i = 0; i < kPeople; ++i) b.add_person("PERSON " + std::to_string(1000 + i));
  b.db.close_all();

  constexpr int kWorkers = 4, kIterations = 150;
  std::vector<std::unique_ptr<test::Process>> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.push_back(std::make_unique<test::Process>(
        test::bin_path("board_worker"),
        std::vector<std::string>{b.dir.str(), "churn", "-", std::to_string(kIterations), std::to_string(w + 1)}));
  for (auto& w : workers) EXPECT_EQ(w->wait(), 0);

  expect_consistent(b.path(kUserFile), {b.path(kUserN1File), b.path(kUserN2File)}, [](Session& db, int order) {
    const std::string name = db.get_c("USERNAME");
    return order == 1 ? user_name_key(name) : user_status_key(db.get_c("USERSTAT"), name);
  });

  // Every check-in and check-out of every worker is in the activity log, each
  // entry once; failed locks went to the error log instead.
  Session db;
  ASSERT_TRUE(db.use(b.path(kActyFile), kActyAlias, OpenMode::Shared));
  const std::uint32_t acty = db.lastrec();
  db.close_all();
  ASSERT_TRUE(db.use(b.path(kErrsFile), kErrsAlias, OpenMode::Shared));
  const std::uint32_t errs = db.lastrec();
  db.close_all();
  EXPECT_EQ(acty + errs, static_cast<std::uint32_t>(kWorkers * kIterations));
  const auto newest_first = [](Session& d, int) {
    // -RecNo() order: the key grows as the record number falls.
    return std::string(10 - std::to_string(1000000000 - d.recno()).size(), '0') +
           std::to_string(1000000000 - d.recno());
  };
  expect_consistent(b.path(kActyFile), {b.path(kActyNxFile)}, newest_first);
  expect_consistent(b.path(kErrsFile), {b.path(kErrsNxFile)}, newest_first);

  // No person was lost or doubled.
  b.open_users();
  std::set<std::string> names;
  for (b.db.go_top(); !b.db.eof(); b.db.skip()) EXPECT_TRUE(names.insert(b.db.get_c("USERNAME")).second);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kPeople));
}

TEST(MultiProcess, RecordHeldByAnotherProcessCannotBeLocked) {
  Board b;
  b.open_users();
  b.add_person("ANNA");
  b.add_person("BRUNO");
  test::Process other(test::bin_path("board_worker"), {b.dir.str(), "hold-record", "ANNA", "30"});
  ASSERT_TRUE(other.wait_for_line("ready"));
  ASSERT_TRUE(b.db.seek("ANNA"));
  EXPECT_FALSE(REC_LOCK(b.env));  // six tries on the fake clock
  ASSERT_TRUE(b.db.seek("BRUNO"));
  EXPECT_TRUE(b.db.rlock());  // other records stay free
  b.db.unlock();
  other.kill();
  other.wait();
  ASSERT_TRUE(b.db.seek("ANNA"));
  EXPECT_TRUE(b.db.rlock());  // a dead workstation's locks are gone
}

TEST(MultiProcess, SharedAndExclusiveOpensExcludeEachOther) {
  Board b;
  {
    test::Process other(test::bin_path("board_worker"), {b.dir.str(), "hold-open", "USER.DB", "shared", "30"});
    ASSERT_TRUE(other.wait_for_line("ready"));
    EXPECT_FALSE(b.db.use(b.path(kUserFile), kUserAlias, OpenMode::Exclusive));
    EXPECT_TRUE(b.db.neterr());
    EXPECT_TRUE(b.db.use(b.path(kUserFile), kUserAlias, OpenMode::Shared));
    b.db.close_all();
  }
  {
    test::Process other(test::bin_path("board_worker"), {b.dir.str(), "hold-open", "USER.DB", "exclusive", "30"});
    ASSERT_TRUE(other.wait_for_line("ready"));
    EXPECT_FALSE(b.db.use(b.path(kUserFile), kUserAlias, OpenMode::Shared));
    EXPECT_TRUE(b.db.neterr());
  }
}

}  // namespace
}  // namespace tavlex::store
