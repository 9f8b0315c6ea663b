// Several administrators' workstations, as separate processes, adding people
// at the same moment on one data directory with freed records to reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "admin/people.h"
#include "support/process.h"
#include "user_fakes.h"

namespace tavlex::admin {
namespace {

// Runs one people_worker per list of names, all starting at the same moment;
// returns how often each name was reported added.
std::map<std::string, int> add_together(const std::string& datadir,
                                        const std::vector<std::vector<std::string>>& lists) {
  using namespace std::chrono;
  const auto at = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + 400;
  std::vector<std::string> outs(lists.size());
  std::vector<int> codes(lists.size(), -1);
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < lists.size(); ++w) {
    std::vector<std::string> args = {datadir, std::to_string(at)};
    args.insert(args.end(), lists[w].begin(), lists[w].end());
    workers.emplace_back(
        [&, w, args] { codes[w] = test::run_program(test::bin_path("people_worker"), args, &outs[w]); });
  }
  for (auto& t : workers) t.join();
  std::map<std::string, int> added;
  for (std::size_t w = 0; w < lists.size(); ++w) {
    EXPECT_EQ(codes[w], 0);
    std::istringstream lines(outs[w]);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("added ", 0) == 0) ++added[line.substr(6)];
  }
  return added;
}

class PeopleRace : public ::testing::Test {
 protected:
  void SetUp() override {
    // Six freed records to fight over.
    b.open_users();
    for (int i = 0; i < 6; ++i) b.add_person("GONE " + std::to_string(i));
    for (b.db.go_top(); !b.db.eof(); b.db.go_top()) {
      ASSERT_TRUE(b.db.rlock());
      ASSERT_TRUE(b.db.put_c("USERNAME", "").ok());
      ASSERT_TRUE(b.db.delete_record().ok());
      b.db.unlock();
    }
    b.db.close_all();
  }
  test::Board b;
};

TEST_F(PeopleRace, NoTwoAdditionsFillOneFreedRecord) {
  std::vector<std::vector<std::string>> lists;
  std::vector<std::string> all;
  for (int w = 0; w < 4; ++w) {
    lists.emplace_back();
    for (int i = 0; i < 4; ++i) {
      lists.back().push_back("W" + std::to_string(w) + " P" + std::to_string(i));
      all.push_back(lists.back().back());
    }
  }
  const auto added = add_together(b.dir.str(), lists);
  for (const std::string& name : all) EXPECT_EQ(added.count(name) ? added.at(name) : 0, 1) << name;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(testing::people(b), all);  // every name once: none overwritten by another
  EXPECT_GE(testing::record_count(b), 16u);
  EXPECT_LE(testing::record_count(b), 6u + 16u);
}

TEST_F(PeopleRace, TheSameNameFromThreeWorkstationsIsAddedOnce) {
  const std::vector<std::string> names = {"ANNA", "BRUNO", "CLARA", "DORA", "EMIL"};
  const auto added = add_together(b.dir.str(), {names, names, names});
  for (const std::string& name : names) EXPECT_EQ(added.count(name) ? added.at(name) : 0, 1) << name;
  EXPECT_EQ(testing::people(b), names);
}

}  // namespace
}  // namespace tavlex::admin
