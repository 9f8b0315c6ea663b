// tavlexctl backup while other workstations, as real processes, change people.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/board.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace tavlex {
namespace {

// Runs tavlexctl without a shell, so each argument reaches it unchanged.
int ctl(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
  return test::run_program(test::bin_path("tavlexctl"), args, out, err);
}

// The whole string when there is no newline; the first line of backup's output is the path of the
// backup it made.
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

struct BackupVerb : ::testing::Test {
  test::TempDir dir;
  std::string board = dir.file("board");
  std::string dest = dir.file("backups");
  void SetUp() override {
    // Makes a demo board. The sign-on that follows holds for every tool run after it, through the
    // inherited environment.
    ASSERT_EQ(ctl({board, "demo"}), 0);
    test::sign_on_tools_as(dir.file("win"), "ANNA BERG");
  }
};

TEST_F(BackupVerb, EveryBackupTakenWhileTwoWorkstationsChurnVerifies) {
  std::vector<std::unique_ptr<test::Process>> writers;
  for (int w = 1; w <= 2; ++w)
    writers.push_back(std::make_unique<test::Process>(
        test::bin_path("board_worker"), std::vector<std::string>{board, "churn", "x", "200", std::to_string(w)}));
  std::atomic<bool> writing{true};
  std::vector<int> writer_exits;
  // Waits for both writers on its own thread and then clears `writing`, which is atomic because
  // the main loop reads it.
  std::thread reaper([&] {
    for (auto& w : writers) writer_exits.push_back(w->wait());
    writing = false;
  });

  std::vector<std::string> made;
  // Keeps taking backups while the writers run, and at least three in all.
  while (writing || made.size() < 3) {
    std::string out, err;
    ASSERT_EQ(ctl({board, "backup", dest}, &out, &err), 0) << err;
    made.push_back(first_line(out));
  }
  reaper.join();
  EXPECT_EQ(writer_exits, (std::vector<int>{0, 0}));
  for (const std::string& b : made) {
    std::string out, err;
    // Each backup's path serves as a board for verify.
    EXPECT_EQ(ctl({b, "verify"}, &out, &err), 0) << b << ": " << err;
  }
  // Nobody's change failed for the backups' sake: a writer that waits too long
  // for its record logs "Record Access Error".
  std::string log;
  ASSERT_EQ(ctl({board, "log", "errs"}, &log), 0);
  EXPECT_EQ(log.find("Record Access Error"), std::string::npos) << log;
  // Exactly one entry in the destination for each backup taken.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dest), std::filesystem::directory_iterator()),
            static_cast<long>(made.size()));
}

TEST_F(BackupVerb, AHeldRecordIsWaitedForWithinTheBound) {
  test::Process holder(test::bin_path("board_worker"), {board, "hold-record", "BRUNO COSTA", "2"});
  ASSERT_TRUE(holder.wait_for_line("ready"));
  std::string out, err;
  // With no wait allowed, the held record fails the backup with exit code 1, and no partial backup
  // is left behind.
  EXPECT_EQ(ctl({board, "backup", dest, "--wait", "0"}, &out, &err), 1);
  EXPECT_NE(err.find("stayed locked"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dest) && !std::filesystem::is_empty(dest)) << "nothing left behind";

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ctl({board, "backup", dest, "--wait", "20"}, &out, &err), 0) << err;
  // Taking longer than 500 ms shows the backup waited for the holder instead of failing.
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "it waited for the holder";
  EXPECT_EQ(holder.wait(), 0);
  EXPECT_EQ(ctl({first_line(out), "verify"}), 0);
}

TEST_F(BackupVerb, WrongUsage) {
  EXPECT_EQ(ctl({board, "backup"}), 2);
  EXPECT_EQ(ctl({board, "backup", dest, dest}), 2);
  EXPECT_EQ(ctl({board, "backup", dest, "--wait", "soon"}), 2);
  // A board that does not exist gives exit code 1, a runtime failure, not the usage code 2.
  EXPECT_EQ(ctl({dir.file("nowhere"), "backup", dest}), 1);
}

}  // namespace
}  // namespace tavlex
