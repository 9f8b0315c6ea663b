// The tools on a shared data directory that others can write: links and
// scratch files planted there, leftovers of killed processes, an
// administrator's private umask, a set-group-ID folder, and a workstation
// that stopped while it held a lock. Every program runs as its own process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "store/file.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace tavlex {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEight[] = {store::kSystFile,   store::kUserFile,   store::kActyFile,   store::kErrsFile,
                                  store::kUserN1File, store::kUserN2File, store::kActyNxFile, store::kErrsNxFile};

std::vector<std::string> scratch_left(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.find(".pack") != std::string::npos || n.find(".build") != std::string::npos) v.push_back(n);
  }
  std::sort(v.begin(), v.end());
  return v;
}

// Waits up to five seconds for a file a helper creates when it is ready.
bool appears(const std::string& path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(path);
}

class SharedDir : public ::testing::Test {
 protected:
  void SetUp() override { make_board(dir.str()); }

  // A board with TESTER (an administrator) and two more persons.
  void make_board(const std::string& where) {
    test::make_board_tables(where, "24");
    test::sign_on_tools_as(win.str(), "tester");
    store::Session s;
    ASSERT_TRUE(s.use(where + "/" + store::kUserFile, "U"));
    ASSERT_TRUE(s.ord_list_add(where + "/" + store::kUserN1File).ok());
    ASSERT_TRUE(s.ord_list_add(where + "/" + store::kUserN2File).ok());
    for (const char* name : {"TESTER", "ADAMS", "BAKER"}) {
      ASSERT_TRUE(s.append_blank());
      ASSERT_TRUE(store::write_user_defaults(s).ok());
      ASSERT_TRUE(s.put_c("USERNAME", name).ok());
      ASSERT_TRUE(s.put_l("USERADMN", std::string(name) == "TESTER").ok());
      s.unlock();
    }
  }

  // tavlexctl on the board, through `sh -c` when a umask is given.
  int ctl(std::vector<std::string> args, const char* umask = nullptr, const std::string& where = "") {
    args.insert(args.begin(), where.empty() ? dir.str() : where);
    out.clear();
    err.clear();
    if (!umask) return test::run_program(test::bin_path("tavlexctl"), args, &out, &err);
    args.insert(args.begin(),
                {"-c", std::string("umask ") + umask + " && exec \"$0\" \"$@\"", test::bin_path("tavlexctl")});
    return test::run_program("/bin/sh", args, &out, &err);
  }

  test::TempDir dir, win;
  std::string out, err;
};

TEST_F(SharedDir, LinksPlantedUnderScratchNamesAndForTablesNeverLeadOut) {
  test::TempDir outside;
  std::ofstream(outside.file("victim")) << "precious";
  // Every name an earlier version would have used for the next processes,
  // and names of the form the pack and the build use now.
  for (int pid = 1; pid < 400; ++pid) {
    fs::create_symlink(outside.file("victim"), dir.file("USER.DB.pack" + std::to_string(pid)));
    fs::create_symlink(outside.file("victim"), dir.file("USER.N1.build" + std::to_string(pid)));
  }
  for (const char* n : {"USER.DB.pack.AAAAAA", "USER.N2.build.zzzzzz", "UPGRADE.TMP"})
    fs::create_symlink(outside.file("victim"), dir.file(n));
  ASSERT_EQ(ctl({"reindex"}), 0) << err;
  EXPECT_EQ(test::read_file(outside.file("victim")), "precious");
  EXPECT_EQ(scratch_left(dir.str()), std::vector<std::string>{}) << "the planted links went with the rebuild";
  for (const char* f : kEight) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(f)))) << f;

  // A table or an index replaced by a link to a file elsewhere: the tools refuse it.
  for (const char* f : {store::kUserFile, store::kUserN2File}) {
    SCOPED_TRACE(f);
    fs::copy_file(dir.file(f), outside.file(f));
    fs::rename(dir.file(f), dir.file(std::string(f) + ".real"));
    fs::create_symlink(outside.file(f), dir.file(f));
    const std::string before = test::read_file(outside.file(f));
    EXPECT_EQ(ctl({"out", "ADAMS"}), 1);
    EXPECT_EQ(ctl({"reindex"}), 1);
    EXPECT_EQ(test::read_file(outside.file(f)), before);
    fs::remove(dir.file(f));
    fs::rename(dir.file(std::string(f) + ".real"), dir.file(f));
  }
  EXPECT_EQ(ctl({"list"}), 0) << err;
  EXPECT_EQ(out.substr(0, 7), "I | ADA");
}

TEST_F(SharedDir, TheRebuildClearsWhatKilledProcessesLeftButNotWhatALiveOneHolds) {
  for (const char* n : {"USER.DB.pack.k1LLed", "USER.N1.build.k1LLed", "USER.N2.build.k1LLed", "ACTY.NX.build.k1LLed",
                        "USER.DB.pack.Live01", "USER.N1.build.Live02"})
    std::ofstream(dir.file(n)) << "half a file";
  // A process that still writes two of them.
  const std::string held1 = dir.file("USER.DB.pack.Live01"), held2 = dir.file("USER.N1.build.Live02");
  test::Process live1(test::bin_path("store_worker"),
                      {"hold-lock", held1, "2147483647", win.file("r1"), win.file("s")});
  test::Process live2(test::bin_path("store_worker"),
                      {"hold-lock", held2, "2147483647", win.file("r2"), win.file("s")});
  ASSERT_TRUE(appears(win.file("r1")) && appears(win.file("r2")));

  ASSERT_EQ(ctl({"reindex"}), 0) << err;
  EXPECT_EQ(scratch_left(dir.str()), (std::vector<std::string>{"USER.DB.pack.Live01", "USER.N1.build.Live02"}));
  std::ofstream(win.file("s")) << "stop";
  EXPECT_EQ(live1.wait(), 0);
  EXPECT_EQ(live2.wait(), 0);
  ASSERT_EQ(ctl({"reindex"}), 0) << err;
  EXPECT_EQ(scratch_left(dir.str()), std::vector<std::string>{});
}

// A rebuild killed at each of its writes in turn leaves its copy or its new
// index behind; the next rebuild removes it.
TEST_F(SharedDir, WhatARebuildKilledAtAnyWriteLeftGoesWithTheNext) {
  std::set<std::string> left;
  int kills = 0;
  for (int n = 1; n < 400; ++n) {
    const int rc = test::run_program("/usr/bin/env", {"TAVLEX_FAULT=kill:write:" + std::to_string(n),
                                                      test::bin_path("tavlexctl"), dir.str(), "reindex"});
    if (rc == 0) break;
    ASSERT_EQ(rc, 128 + 9) << "write " << n;
    ++kills;
    for (const auto& name : scratch_left(dir.str())) left.insert(name.substr(0, name.size() - 7));
    ASSERT_EQ(ctl({"reindex"}), 0) << err;
    ASSERT_EQ(scratch_left(dir.str()), std::vector<std::string>{}) << "after a kill at write " << n;
  }
  EXPECT_GT(kills, 10);
  EXPECT_EQ(left, (std::set<std::string>{"USER.DB.pack", "USER.N1.build", "USER.N2.build", "ACTY.NX.build",
                                         "ERRS.NX.build"}));
  EXPECT_EQ(ctl({"verify"}), 0) << out << err;
}

TEST_F(SharedDir, ARebuildUnderAPrivateUmaskKeepsEveryFilesPermissions) {
  for (const char* f : kEight) ASSERT_EQ(::chmod(dir.file(f).c_str(), 0664), 0);
  ASSERT_EQ(ctl({"reindex"}, "077"), 0) << err;
  for (const char* f : kEight) EXPECT_EQ(test::file_mode(dir.file(f)), 0664u) << f;
  // And a person checked out afterwards by someone with the usual umask.
  EXPECT_EQ(ctl({"out", "ADAMS"}, "022"), 0) << err;
}

TEST_F(SharedDir, ANewBoardInASetGroupIdFolderLetsTheGroupWrite) {
  test::TempDir shared;
  ASSERT_EQ(::chmod(shared.str().c_str(), 02770), 0);
  ASSERT_EQ(ctl({"init"}, "077", shared.str()), 0) << err;
  for (const char* f : kEight) EXPECT_EQ(test::file_mode(shared.file(f)), 0660u) << f;
}

TEST_F(SharedDir, AWorkstationStoppedWhileHoldingALockMakesTheToolFailNamingTheFile) {
  // Two boards: on one another workstation holds USER.N2's index lock, on the
  // other USER.DB's header lock. Both tools run at once.
  test::TempDir second;
  make_board(second.str());
  struct Case {
    std::string board, held;
    int rc = -1;
    std::string err;
    double seconds = 0;
  } cases[] = {{dir.str(), store::kUserN2File, -1, "", 0}, {second.str(), store::kUserFile, -1, "", 0}};
  std::vector<std::unique_ptr<test::Process>> holders;
  for (auto& c : cases) {
    const std::string ready = c.board + "/ready";
    holders.push_back(std::make_unique<test::Process>(
        test::bin_path("store_worker"),
        std::vector<std::string>{"hold-lock", c.board + "/" + c.held, "1000000000", ready, c.board + "/stop"}));
    ASSERT_TRUE(appears(ready));
  }
  std::vector<std::thread> runs;
  for (auto& c : cases) {
    runs.emplace_back([&c] {
      const auto start = std::chrono::steady_clock::now();
      c.rc = test::run_program("/usr/bin/timeout", {"30", test::bin_path("tavlexctl"), c.board, "out", "ADAMS"},
                               nullptr, &c.err);
      c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
  }
  for (auto& t : runs) t.join();
  for (auto& c : cases) {
    SCOPED_TRACE(c.held);
    EXPECT_EQ(c.rc, 1) << c.err;
    EXPECT_NE(c.err.find(c.held), std::string::npos) << c.err;
    EXPECT_GE(c.seconds, 4.5);
    EXPECT_LT(c.seconds, 15.0) << "the wait is bounded";
    std::ofstream(c.board + "/stop") << "stop";
  }
  for (auto& h : holders) EXPECT_EQ(h->wait(), 0);
  EXPECT_EQ(ctl({"out", "ADAMS"}), 0) << err;
}

// A person who may only read the folder (or a read-only share), as an
// ordinary user without write permission: the tools that only read work; a
// change is refused at once, saying why, and nothing is written.
TEST_F(SharedDir, APersonWhoCanOnlyReadSeesTheBoardAndIsToldThatChangesCannotBeMade) {
  test::make_read_only(dir.str());
  test::make_read_only(win.str());
  const auto reader = [&](std::vector<std::string> args) {
    args.insert(args.begin(), dir.str());
    test::RunOptions o;
    o.unprivileged = true;
    o.timeout_ms = 30000;
    return test::run_program(test::bin_path("tavlexctl"), args, o, &out, &err);
  };
  ASSERT_EQ(reader({"list"}), 0) << err;
  EXPECT_EQ(out, "I | ADAMS |  |  |  |\nI | BAKER |  |  |  |\nI | TESTER |  |  |  |\n");
  EXPECT_EQ(reader({"summary"}), 0) << err;
  EXPECT_EQ(reader({"verify"}), 0) << err;
  EXPECT_EQ(out, "SYST.DB ok\nUSER.DB ok\nACTY.DB ok\nERRS.DB ok\n");
  EXPECT_EQ(reader({"whoami"}), 0) << err;
  EXPECT_EQ(out, "name: TESTER\nrecord: yes\n");
  EXPECT_EQ(reader({"users"}), 0) << err;
  EXPECT_EQ(reader({"log", "acty"}), 0) << err;

  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::directory_iterator(dir.path())) before[e.path().filename()] = e.last_write_time();
  for (std::vector<std::string> change : std::vector<std::vector<std::string>>{{"out", "ADAMS"},
                                                                               {"in", "BAKER"},
                                                                               {"users", "add", "NEW ONE"},
                                                                               {"import", win.file("KESTRIN.INI")},
                                                                               {"setup", "--name", "X"},
                                                                               {"reindex"},
                                                                               {"erase-log", "acty"}}) {
    SCOPED_TRACE(change.front());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader(change), 1) << out;
    EXPECT_NE(err.find("can only be read"), std::string::npos) << err;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.0)
        << "refused at once, without waiting for a lock that is never given";
  }
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(before[e.path().filename()], e.last_write_time()) << e.path();
}

}  // namespace
}  // namespace tavlex
