// Several workstations as real separate processes on one data directory; the
// helper store_worker plays the others.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "store/index_check.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/tempdir.h"
#include "util/text.h"

// The test's environment is handed on to each spawned child.
extern char** environ;

namespace tavlex::store {
namespace {

using test_support::index_matches_table;

// Runs store_worker with the given arguments; argv holds the program path first and ends with a
// null pointer. Returns -1 when the spawn fails, which wait_exit then reports as -1.
pid_t spawn(const std::vector<std::string>& args) {
  const std::string prog = test::bin_path("store_worker");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(prog.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Gives -1 for a bad pid, a failed wait, or a child that did not exit normally, such as one killed
// by a signal.
int wait_exit(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string>& args) { return wait_exit(spawn(args)); }

class Workstations : public ::testing::Test {
 protected:
  // Each table is created; tables that have indexes are then opened exclusively to build them,
  // because index_on is refused in shared use.
  void SetUp() override {
    for (const auto& def : board_tables()) {
      ASSERT_TRUE(Session::create_table(dir.file(def.file), def.fields()).ok());
      if (def.indexes.empty()) continue;
      ASSERT_TRUE(db.use(dir.file(def.file), def.alias, OpenMode::Exclusive));
      for (const auto& ix : def.indexes) ASSERT_TRUE(db.index_on(ix.key, dir.file(ix.file)).ok());
      db.close();
    }
  }

  test::TempDir dir;
  Session db;
};

TEST_F(Workstations, SharedAndExclusiveOpensExcludeEachOther) {
  const std::string user = dir.file(kUserFile);
  ASSERT_TRUE(db.use(user, kUserAlias));
  // With this session holding the table shared, an exclusive open in another process must be
  // refused (exit 3), while a shared open succeeds (0).
  EXPECT_EQ(run({"open", user, "exclusive"}), 3);
  EXPECT_EQ(run({"open", user, "shared"}), 0);
  db.close();
  ASSERT_TRUE(db.use(user, kUserAlias, OpenMode::Exclusive));
  EXPECT_EQ(run({"open", user, "shared"}), 3);
  db.close();

  // And the other way round: another workstation holds it.
  for (const char* held : {"shared", "exclusive"}) {
    // Each mode gets its own ready and stop file names, so files left from the first round cannot
    // satisfy the second.
    const std::string ready = dir.file(std::string("ready-") + held), stop = dir.file(std::string("stop-") + held);
    const pid_t pid = spawn({"hold", user, held, ready, stop});
    // Polls for at most 500 × 10 ms, about five seconds, for the holder to report that it holds
    // the table.
    for (int i = 0; i < 500 && !file_exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(file_exists(ready));
    EXPECT_FALSE(db.use(user, kUserAlias, OpenMode::Exclusive)) << held;
    EXPECT_TRUE(db.neterr()) << held;
    // A shared open succeeds only while the other process holds the table shared.
    EXPECT_EQ(db.use(user, kUserAlias), std::string(held) == "shared") << held;
    db.close();
    { std::ofstream(stop) << "stop\n"; }
    EXPECT_EQ(wait_exit(pid), 0);
  }
  EXPECT_TRUE(db.use(user, kUserAlias, OpenMode::Exclusive)) << "free again once the other has gone";
}

TEST_F(Workstations, RecordLocksExcludeAcrossProcesses) {
  const std::string user = dir.file(kUserFile);
  ASSERT_TRUE(db.use(user, kUserAlias));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.append_blank());
  db.unlock();
  db.go_to(2);
  ASSERT_TRUE(db.rlock());
  // Record 2 is locked here, so another process cannot lock record 2 but can lock record 3.
  EXPECT_EQ(run({"rlock", user, "2"}), 3);
  EXPECT_EQ(run({"rlock", user, "3"}), 0);
  ASSERT_TRUE(db.flock());
  EXPECT_EQ(run({"rlock", user, "3"}), 3) << "the file lock covers every record";
  db.unlock();
  // Once unlocked, record 2 can be locked by another process again.
  EXPECT_EQ(run({"rlock", user, "2"}), 0);
}

TEST_F(Workstations, ConcurrentAppendsLoseAndDuplicateNothing) {
  // Four workers each append 200 people at once, tagged W0 to W3, for 800 records in all.
  constexpr int kWorkers = 4, kEach = 200;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWorkers; ++w)
    pids.push_back(spawn({"work", dir.str(), "W" + std::to_string(w), std::to_string(kEach)}));
  for (pid_t pid : pids) EXPECT_EQ(wait_exit(pid), 0);

  ASSERT_TRUE(db.use(dir.file(kUserFile), kUserAlias));
  ASSERT_TRUE(db.ord_list_add(dir.file(kUserN1File)).ok());
  // Exactly 800 records means no append was lost or duplicated.
  EXPECT_EQ(db.lastrec(), static_cast<std::uint32_t>(kWorkers * kEach));
  std::set<std::string> names;
  int out = 0;
  for (db.go_top(); !db.eof(); db.skip()) {
    names.insert(util::trim(db.get_c("USERNAME")));
    // The comparison adds one for each record whose status is "O"; the expected 4 × 199 = 796
    // means each worker leaves one of its people with another status.
    out += db.get_c("USERSTAT") == "O";
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kWorkers * kEach));
  EXPECT_EQ(out, kWorkers * (kEach - 1));
  db.close_all();
  EXPECT_TRUE(index_matches_table(dir.file(kUserFile), dir.file(kUserN1File)));
  EXPECT_TRUE(index_matches_table(dir.file(kUserFile), dir.file(kUserN2File)));

  // The log: every entry once, newest first, each worker's entries in its own order.
  ASSERT_TRUE(db.use(dir.file(kActyFile), kActyAlias));
  ASSERT_TRUE(db.ord_list_add(dir.file(kActyNxFile)).ok());
  EXPECT_EQ(db.lastrec(), static_cast<std::uint32_t>(kWorkers * kEach));
  std::map<std::string, int> next_expected;  // per worker, counting down
  // Starting one past lastrec (801) lets the first record pass the strictly-decreasing check.
  std::uint32_t previous = db.lastrec() + 1;
  int entries = 0;
  for (db.go_top(); !db.eof(); db.skip(), ++entries) {
    EXPECT_LT(db.recno(), previous);
    previous = db.recno();
    const std::string tag = util::trim(db.get_c("USERNAME"));
    // Each worker's count starts at 199 on its first sighting; newest-first order means its
    // entries appear numbered 199 down to 0.
    auto it = next_expected.try_emplace(tag, kEach - 1).first;
    EXPECT_EQ(util::trim(db.get_c("ACTYNAME")), "Added User " + tag + "-" + std::to_string(it->second));
    --it->second;
  }
  EXPECT_EQ(entries, kWorkers * kEach);
  db.close_all();
  EXPECT_TRUE(index_matches_table(dir.file(kActyFile), dir.file(kActyNxFile)));
}

TEST_F(Workstations, ReadersNeverSeeAHalfWrittenRecord) {
  // A record spanning several pages, rewritten over and over by another workstation.
  const std::string big = dir.file("BIG.DB");
  // A single 20000-character field, so one record spans several pages.
  ASSERT_TRUE(Session::create_table(big, {{"TEXT", FieldType::Character, 20000}}).ok());
  ASSERT_TRUE(db.use(big, "BIG"));
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(db.put_c("TEXT", std::string(20000, 'A')).ok());
  db.unlock();
  const std::string stop = dir.file("stop-flip");
  const pid_t pid = spawn({"flip", big, stop});
  int torn = 0, changes = 0;
  char last = 'A';
  // Reads until the writer has changed the record many times, however slow
  // the machine; the bound only stops a writer that never starts.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (changes <= 20 && std::chrono::steady_clock::now() < until) {
    db.go_to(1);
    const std::string text = db.get_c("TEXT");
    // Each rewrite fills the field with one letter, so any second letter in the text means a
    // mixed, torn read.
    if (text.find_first_not_of(text[0]) != std::string::npos) ++torn;
    // Counts each change of letter; the loop stops after 21 changes or 60 seconds.
    if (text[0] != last) ++changes, last = text[0];
  }
  { std::ofstream(stop) << "stop\n"; }
  EXPECT_EQ(wait_exit(pid), 0);
  EXPECT_GT(changes, 20) << "the other workstation was writing meanwhile";
  EXPECT_EQ(torn, 0);
}

// Harbour and other xBase clients on Linux mark their share modes with flock():
// a table one of them holds exclusively is not opened here, and one it has
// open is not opened exclusively (on local file systems).
TEST_F(Workstations, ShareModesOfClientsThatUseFlockAreRespected) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string table = dir.file(kUserFile);
  const std::string ready = dir.file("flock-ready"), stop = dir.file("flock-stop");
  // The helper runs a python script that opens the table, takes a non-blocking flock in the given
  // mode, creates the ready file, and then waits for the stop file. The ready wait below has no
  // bound.
  auto hold = [&](const char* mode) {
    const std::string script = std::string("import fcntl, os, time\nf = open('") + table +
                               "', 'rb')\nfcntl.flock(f, fcntl." + mode + " | fcntl.LOCK_NB)\nopen('" + ready +
                               "', 'w').close()\nwhile not os.path.exists('" + stop + "'): time.sleep(0.01)\n";
    const char* argv[] = {"/usr/bin/python3", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    while (access(ready.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pid;
  };
  auto release = [&](pid_t pid) {
    { std::ofstream(stop) << "stop\n"; }
    EXPECT_EQ(wait_exit(pid), 0);
    // Both files are removed so the next hold waits for a fresh ready file.
    std::remove(stop.c_str());
    std::remove(ready.c_str());
  };

  pid_t pid = hold("LOCK_EX");
  EXPECT_FALSE(db.use(table, kUserAlias, OpenMode::Shared));
  EXPECT_TRUE(db.neterr());
  release(pid);
  EXPECT_TRUE(db.use(table, kUserAlias, OpenMode::Shared));
  db.close();

  pid = hold("LOCK_SH");
  // A shared flock blocks an exclusive open but still allows a shared one.
  EXPECT_FALSE(db.use(table, kUserAlias, OpenMode::Exclusive));
  EXPECT_TRUE(db.neterr());
  EXPECT_TRUE(db.use(table, kUserAlias, OpenMode::Shared));
  db.close();
  release(pid);
  EXPECT_TRUE(db.use(table, kUserAlias, OpenMode::Exclusive));
}

}  // namespace
}  // namespace tavlex::store
