// Several workstations, as separate processes, signing on at the same moment
// on one data directory.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>

#include "board.h"

extern char** environ;

namespace tavlex::identity {
namespace {

using testing::Board;

// Starts identity_worker for each name, all set to begin at the same moment,
// and returns their exit codes.
std::vector<int> sign_on_together(const std::string& datadir, const std::vector<std::string>& names) {
  using namespace std::chrono;
  // Start time in milliseconds since the epoch, 300 ms ahead, so every worker has been spawned
  // before any of them begins.
  const auto at = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + 300;
  const std::string worker = test::bin_path("identity_worker");
  const std::string at_text = std::to_string(at);
  std::vector<pid_t> pids;
  for (const auto& name : names) {
    std::vector<std::string> args = {worker, datadir, name, "--at", at_text};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, worker.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    pids.push_back(pid);
  }
  std::vector<int> codes;
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A worker ended by a signal counts as -1, so it can never pass as a clean exit 0.
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

// Deleted and blank-named rows are skipped. Sorting makes the result independent of which record
// each worker ended up in.
std::vector<std::string> live_names(Board& board) {
  std::vector<std::string> out;
  for (const auto& r : board.rows())
    if (!r.deleted && !r.name.empty()) out.push_back(r.name);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SignOnRace, SameNewPersonOnFourWorkstationsLeavesOneRecord) {
  // Four rounds on a fresh board each, so the race is run several times.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Board board;
    EXPECT_EQ(sign_on_together(board.dir.str(), {"same", "same", "same", "same"}), std::vector<int>(4, 0));
    // Four sign-ons of one name must leave exactly one live record, stored in upper case.
    EXPECT_EQ(live_names(board), std::vector<std::string>{"SAME"});
  }
}

TEST(SignOnRace, FreedRecordIsNeverOverwrittenOnceTaken) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Board board;
    // Leaves one freed record that both workers may try to take; each must still end up with its
    // own record.
    board.add("old");
    board.free_record("old");
    EXPECT_EQ(sign_on_together(board.dir.str(), {"alpha", "beta"}), std::vector<int>(2, 0));
    EXPECT_EQ(live_names(board), (std::vector<std::string>{"ALPHA", "BETA"}));
  }
}

TEST(SignOnRace, OfFourFirstPeopleOnANewBoardOneIsTheAdministrator) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Board board;
    board.create_syst_table();
    EXPECT_EQ(sign_on_together(board.dir.str(), {"anna", "bruno", "carla", "dora"}), std::vector<int>(4, 0));
    ASSERT_EQ(live_names(board), (std::vector<std::string>{"ANNA", "BRUNO", "CARLA", "DORA"}));
    int admins = 0;
    for (const char* name : {"anna", "bruno", "carla", "dora"})
      admins += board.field(name, [](store::Session& s) { return s.get_l("USERADMN") ? 1 : 0; });
    EXPECT_EQ(admins, 1);
  }
}

}  // namespace
}  // namespace tavlex::identity
