// Listings while other workstations change statuses: several writer processes
// check thirty persons in and out at random while the listing (tavlexctl list,
// in name and in status order) and a helper that walks both orders both ways
// run again and again. Every listing shows every person exactly once, and
// every walk ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <thread>

#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "util/text.h"

namespace tavlex {
namespace {

constexpr int kWriters = 6;

std::string person(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "PERSON %03d", i);
  return name;
}

// The names of a listing, from its lines "S | NAME | ...", sorted.
std::vector<std::string> listed_names(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto a = line.find(" | ");
    const auto b = a == std::string::npos ? a : line.find(" | ", a + 3);
    names.push_back(a == std::string::npos ? line : line.substr(a + 3, b == std::string::npos ? b : b - a - 3));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A board of `persons` persons; kWriters workstations check them in and out
// at random while the listers run again and again: `tavlexctl list` in both
// orders when `tools`, and board_worker with `helper_verb` ("walk": go_top/
// skip and go_bottom/skip(-1) in both orders; "read": Session::read_order).
void race(int persons, bool tools, const std::string& helper_verb) {
  test::TempDir dir;
  test::make_board_tables(dir.str(), "24");
  std::vector<std::string> everyone;
  {
    store::Session s;
    ASSERT_TRUE(s.use(dir.file(store::kUserFile), "U"));
    ASSERT_TRUE(s.ord_list_add(dir.file(store::kUserN1File)).ok());
    ASSERT_TRUE(s.ord_list_add(dir.file(store::kUserN2File)).ok());
    for (int i = 1; i <= persons; ++i) {
      ASSERT_TRUE(s.append_blank());
      ASSERT_TRUE(store::write_user_defaults(s).ok());
      ASSERT_TRUE(s.put_c("USERNAME", person(i)).ok());
      ASSERT_TRUE(s.put_c("USERSTAT", i % 3 == 0 ? "O" : "I").ok());
      s.unlock();
      everyone.push_back(person(i));
    }
  }

  std::vector<std::unique_ptr<test::Process>> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.push_back(std::make_unique<test::Process>(
        test::bin_path("board_worker"),
        std::vector<std::string>{dir.str(), "churn", person(w + 1), "150", std::to_string(w + 1)}));
  std::atomic<bool> writing{true};
  std::vector<int> writer_exits;
  std::thread reaper([&] {
    for (auto& w : writers) writer_exits.push_back(w->wait());
    writing = false;
  });

  int listings = 0, helpers = 0;
  std::vector<std::string> faults;
  while (writing || helpers < 3) {
    for (const bool by_status : {false, true}) {
      if (!tools) break;
      std::vector<std::string> args{"30", test::bin_path("tavlexctl"), dir.str(), "list"};
      if (by_status) args.push_back("--by-status");
      std::string out, err;
      const int rc = test::run_program("/usr/bin/timeout", args, &out, &err);
      ++listings;
      if (rc != 0) {
        faults.push_back((by_status ? "list --by-status: exit " : "list: exit ") + std::to_string(rc) + " " + err);
      } else if (listed_names(out) != everyone) {
        faults.push_back((by_status ? "list --by-status:\n" : "list:\n") + out);
      }
    }
    std::string out;
    const int rc = test::run_program("/usr/bin/timeout",
                                     {"30", test::bin_path("board_worker"), dir.str(), helper_verb, "10"}, &out);
    ++helpers;
    if (rc != 0) faults.push_back(helper_verb + ": exit " + std::to_string(rc) + "\n" + out);
  }
  reaper.join();
  for (int rc : writer_exits) EXPECT_EQ(rc, 0);
  EXPECT_EQ(faults.size(), 0u) << faults.size() << " of " << listings << " listings and " << helpers
                               << " helper runs went wrong; the first:\n"
                               << (faults.empty() ? "" : faults.front());
  std::printf("%d listings and %d helper runs (%s, 10 rounds each) while %d workstations changed statuses\n", listings,
              helpers, helper_verb.c_str(), kWriters);
}

// Thirty persons: the listing of the command-line tool and walks both ways.
TEST(ListingRace, EveryListingAndWalkShowsEveryPersonOnceWhileStatusesChange) { race(30, true, "walk"); }

// More persons than a walk reads in its first block: the order read at one
// moment (the tool's listing and read_order) still shows everyone once. (A
// go_top/skip walk over them can miss a person whose key moves behind it while
// it runs.)
TEST(ListingRace, TheOrderReadAtOneMomentShowsEveryoneOnceWhileStatusesChange) { race(150, true, "read"); }

}  // namespace
}  // namespace tavlex
