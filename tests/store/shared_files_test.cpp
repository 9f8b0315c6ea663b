// The data directory is shared with every workstation and every person who
// may write it: links planted there are never followed out of it, scratch
// files a killed process left are cleared by the next one that holds the
// table (and one a live process holds is not), replaced files keep their
// permissions and group, and locks another workstation holds are waited for a
// bounded time.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "store/dbcheck.h"
#include "store/file.h"
#include "store/ntx.h"
#include "store/scratch.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/fake_clock.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

namespace fs = std::filesystem;

gid_t group_of(const std::string& path) {
  struct stat st {};
  // A failed stat fails the test but still returns the gid of the zeroed struct.
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_gid;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  // Sorted, so results compare equal to expected lists whatever order the directory lists its
  // entries in.
  std::sort(v.begin(), v.end());
  return v;
}

// Sets the process's umask for one scope.
struct Umask {
  // umask returns the previous mask, which the destructor restores so later tests see the usual
  // umask.
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

// The board's four .DB tables and their four index files, the whole set the links and permission
// tests loop over.
constexpr const char* kEight[] = {kSystFile,   kUserFile,   kActyFile,   kErrsFile,
                                  kUserN1File, kUserN2File, kActyNxFile, kErrsNxFile};

// --- links ---------------------------------------------------------------------------

TEST(SharedFiles, NoneOfTheEightFilesIsOpenedThroughALinkOutOfTheDirectory) {
  test::Board b;
  test::TempDir outside;
  for (const char* file : kEight) {
    SCOPED_TRACE(file);
    // The link leads to a whole copy of the file, so only the link itself can stop the open.
    const std::string target = outside.file(file);
    fs::copy_file(b.path(file), target, fs::copy_options::overwrite_existing);
    // The real file is kept aside under a ".real" name and restored at the end of each iteration,
    // so each file is tried against an otherwise intact board.
    fs::rename(b.path(file), b.path(std::string(file) + ".real"));
    fs::create_symlink(target, b.path(file));
    const std::string before = test::read_file(target);

    Session db;
    // Tables are tried by opening them in both modes; index files are tried by attaching and by
    // rebuilding them under their table.
    const bool is_table = std::string(file).ends_with(".DB");
    if (is_table) {
      EXPECT_FALSE(db.use(b.path(file), "T", OpenMode::Shared));
      EXPECT_FALSE(db.use(b.path(file), "T", OpenMode::Exclusive));
      EXPECT_EQ(db.last_error().code, ErrorCode::Denied);
      EXPECT_NE(db.last_error().message.find("outside the data directory"), std::string::npos);
    } else {
      // The index's table is open exclusively, as a rebuild has it.
      const char* table = std::string(file).starts_with("USER") ? kUserFile
                          : std::string(file) == kActyNxFile    ? kActyFile
                                                                : kErrsFile;
      ASSERT_TRUE(db.use(b.path(table), "T", OpenMode::Exclusive));
      const Status added = db.ord_list_add(b.path(file));
      EXPECT_FALSE(added.ok());
      EXPECT_EQ(added.error().code, ErrorCode::Denied);
      // Looks up the table's definition to find the key of this index; the fallback to the first
      // entry only lets the lambda always return a reference.
      const TableDef& def = [&]() -> const TableDef& {
        for (const TableDef& t : board_tables())
          if (std::string(t.file) == table) return t;
        return board_tables()[0];
      }();
      for (const IndexDef& ix : def.indexes)
        if (std::string(ix.file) == file) {
          // A rebuild writes a new file at the link's path and must be refused as well, not just
          // an attach.
          EXPECT_FALSE(db.index_on(ix.key, b.path(file)).ok());
        }
      if (std::string(table) == kUserFile) {
        // USER's pack still succeeds with the linked index refused, so the refusal is limited to
        // the linked file.
        EXPECT_TRUE(db.pack().ok());  // the table itself is fine
      }
    }
    db.close_all();
    EXPECT_EQ(test::read_file(target), before) << "the file outside was changed";
    // The link is still in place, so nothing replaced it.
    EXPECT_TRUE(fs::is_symlink(b.path(file)));
    fs::remove(b.path(file));
    fs::rename(b.path(std::string(file) + ".real"), b.path(file));
  }
  // The outside directory holds only the eight copies: no scratch file or new file was made
  // through a link.
  EXPECT_EQ(names_in(outside.str()).size(), 8u) << "nothing was made outside";
}

TEST(SharedFiles, ALinkToAFileInTheSameDirectoryIsFollowed) {
  test::Board b;
  fs::rename(b.path(kUserN1File), b.path("NAMES.NTX"));
  // A relative target resolves inside the data directory, so the link is accepted and the index
  // writes from add_person reach NAMES.NTX.
  fs::create_symlink("NAMES.NTX", b.path(kUserN1File));
  b.open_users();
  b.add_person("ADAMS");
  EXPECT_TRUE(b.db.seek("ADAMS"));
}

TEST(SharedFiles, ADanglingLinkPlantedForAFileIsNeverWrittenThrough) {
  test::Board b;
  test::TempDir outside;
  // An index the rebuild writes anew, and a table the database check creates.
  fs::remove(b.path(kActyNxFile));
  fs::create_symlink(outside.file("planted"), b.path(kActyNxFile));
  ASSERT_TRUE(b.db.use(b.path(kActyFile), kActyAlias, OpenMode::Exclusive));
  // The rebuild succeeds by writing a real file in place of the link instead of creating the
  // link's target.
  EXPECT_TRUE(b.db.index_on(kLogKey, b.path(kActyNxFile)).ok());
  b.db.close_all();
  EXPECT_FALSE(fs::exists(outside.file("planted")));
  EXPECT_FALSE(fs::is_symlink(b.path(kActyNxFile))) << "the link was replaced by the new index";

  fs::remove(b.path(kErrsFile));
  fs::create_symlink(outside.file("planted.db"), b.path(kErrsFile));
  // Creating a table through a dangling link fails rather than making the target outside.
  EXPECT_FALSE(Session::create_table(b.path(kErrsFile), board_tables()[3].fields()).ok());
  EXPECT_FALSE(fs::exists(outside.file("planted.db")));
}

// --- scratch files -----------------------------------------------------------------------

TEST(Scratch, NamesItCountsAsScratch) {
  const struct {
    const char* name;
    bool scratch;
  } cases[] = {
      {"USER.DB.pack.a1B2c3", true}, {"USER.DB.pack4242", true},         {"USER.DB.pack", false},
      {"USER.DB.pack.a1B2c", false}, {"USER.DB.pack.a1B2c3d", false},    {"USER.DB.pack.a1-2c3", false},
      {"USER.DB.packed", false},     {"USER.DB.pack12345678901", false}, {"XUSER.DB.pack.a1B2c3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_scratch_name(c.name, "USER.DB.pack"), c.scratch) << c.name;
}

TEST(Scratch, OnlyWhatNobodyHoldsIsRemovedAndLinksAreNotFollowed) {
  test::TempDir dir, outside;
  for (const char* n :
       {"USER.DB.pack.Stale1", "USER.DB.pack4242", "USER.DB.pack.Live01", "USER.DB.packed", "USER.N1.build.Stale2"})
    std::ofstream(dir.file(n)) << "half a file";
  std::ofstream(outside.file("victim")) << "precious";
  // A planted link with a scratch name whose target lies outside.
  fs::create_symlink(outside.file("victim"), dir.file("USER.DB.pack.Link01"));
  // A pack that runs now holds its copy (an open-file lock: another File of
  // this process counts as another workstation).
  auto live = File::open(dir.file("USER.DB.pack.Live01"));
  ASSERT_TRUE(live.ok());
  // The held lock at kShareLockPos marks the copy as in use, so it must survive the clearing.
  ASSERT_TRUE(live->try_lock(kShareLockPos, 1, LockKind::Exclusive));

  std::vector<std::string> removed;
  ASSERT_TRUE(remove_stale_scratch(dir.str(), "USER.DB.pack", &removed).ok());
  std::sort(removed.begin(), removed.end());
  // The link is removed as a name of its own, while its target is left alone, as the check on
  // "victim" below shows.
  EXPECT_EQ(removed, (std::vector<std::string>{"USER.DB.pack.Link01", "USER.DB.pack.Stale1", "USER.DB.pack4242"}));
  // The live copy, a name that is not scratch, and scratch of another base all remain.
  EXPECT_EQ(names_in(dir.str()),
            (std::vector<std::string>{"USER.DB.pack.Live01", "USER.DB.packed", "USER.N1.build.Stale2"}));
  EXPECT_EQ(test::read_file(outside.file("victim")), "precious");
}

TEST(Scratch, TheDatabaseCheckRebuildClearsWhatAKilledRebuildLeft) {
  test::Board b;
  for (const char* n : {"USER.DB.pack.k1LLed", "USER.N1.build.k1LLed", "USER.N2.build9876", "ACTY.NX.build.k1LLed"})
    std::ofstream(b.path(n)) << "half a file";
  // Truncating USER.N2 to 100 bytes makes the check rebuild USER's indexes.
  fs::resize_file(b.path(kUserN2File), 100);  // too short: the check rebuilds USER's indexes
  NTX_CHEK(b.env);
  // Every USER scratch file is gone, the table's pack leftover included, while ACTY's leftover
  // remains.
  EXPECT_EQ(names_in(b.dir.str()), (std::vector<std::string>{"ACTY.DB", "ACTY.NX", "ACTY.NX.build.k1LLed", "ERRS.DB",
                                                             "ERRS.NX", "SYST.DB", "USER.DB", "USER.N1", "USER.N2"}))
      << "ACTY.NX was valid, so its table was not rebuilt and its scratch file waits for the next rebuild";
}

// --- permissions and group ----------------------------------------------------------------

// A group other than the process's own that it may give files (root: any).
std::optional<gid_t> other_group() {
  if (::geteuid() == 0) return static_cast<gid_t>(4242);
  gid_t groups[64];
  // getgroups returns -1 when the process has more than 64 groups; the loop then does not run and
  // no group is found.
  const int n = ::getgroups(64, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] != ::getegid()) return groups[i];
  return std::nullopt;
}

TEST(SharedFiles, APackAndARebuildKeepThePermissionsAndGroupOfWhatTheyReplace) {
  test::Board b;
  const auto group = other_group();
  for (const char* f : {kUserFile, kUserN1File, kUserN2File}) {
    ASSERT_EQ(::chmod(b.path(f).c_str(), 0664), 0);
    if (group) {
      // A uid of -1 leaves the owner unchanged; where no other group exists, only the mode is
      // checked.
      ASSERT_EQ(::chown(b.path(f).c_str(), static_cast<uid_t>(-1), *group), 0);
    }
  }
  {
    // With umask 077 a freshly created file would be 0600, so keeping 0664 shows that replaced
    // files copy the mode of what they replace.
    Umask strict(077);  // an administrator's private umask
    b.open_users();
    b.add_person("ADAMS");
    b.db.close_all();
    ASSERT_TRUE(b.db.use(b.path(kUserFile), kUserAlias, OpenMode::Exclusive));
    // USER.N2 is attached so the pack rewrites it along with the table; USER.N1 is rewritten by
    // the rebuild below.
    ASSERT_TRUE(b.db.ord_list_add(b.path(kUserN2File)).ok());
    ASSERT_TRUE(b.db.pack().ok());  // writes USER.DB and USER.N2 anew
    ASSERT_TRUE(b.db.index_on(kUserN1Key, b.path(kUserN1File)).ok());
    b.db.close_all();
  }
  for (const char* f : {kUserFile, kUserN1File, kUserN2File}) {
    EXPECT_EQ(test::file_mode(b.path(f)), 0664u) << f;
    if (group) {
      EXPECT_EQ(group_of(b.path(f)), *group) << f;
    }
  }
}

TEST(SharedFiles, NewFilesInASetGroupIdDirectoryLetTheGroupWrite) {
  test::TestEnv board;
  const test::TempDir& shared = board.dir;
  // 02775 sets the set-group-ID bit, so new files inherit the directory's group on POSIX systems.
  ASSERT_EQ(::chmod(shared.str().c_str(), 02775), 0);
  if (const auto group = other_group()) {
    ASSERT_EQ(::chown(shared.str().c_str(), static_cast<uid_t>(-1), *group), 0);
  }
  Umask usual(022);
  ProgramState& st = board.st;
  Env& env = board.env;
  ASSERT_TRUE(create_missing_tables(env).ok());
  for (const char* f : kEight) {
    // Expects 0664 despite umask 022: under a set-group-ID directory, new files are made
    // group-writable.
    EXPECT_EQ(test::file_mode(st.data_file(f)), 0664u) << f;
    EXPECT_EQ(group_of(st.data_file(f)), group_of(shared.str())) << f;
  }

  // Without the set-group-ID bit the umask has its way.
  test::TempDir plain;
  st.MDATAPATH = plain.str();
  ASSERT_TRUE(create_missing_tables(env).ok());
  // 0644 is 0666 with umask 022 applied.
  EXPECT_EQ(test::file_mode(st.data_file(kUserFile)), 0644u);
}

// --- bounded waits ---------------------------------------------------------------------------

class HeldLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    b.open_users();
    for (const char* n : {"ADAMS", "BAKER"}) b.add_person(n);
    b.db.close_all();
    db.set_deleted(true);
    // Waits are measured on the fake clock, which the tests read through slept_ms.
    db.set_clock(&clock);
    ASSERT_TRUE(db.use(b.path(kUserFile), kUserAlias));
    ASSERT_TRUE(db.ord_list_add(b.path(kUserN1File)).ok());
    ASSERT_TRUE(db.ord_list_add(b.path(kUserN2File)).ok());
  }
  // Another workstation that stopped while holding the byte at 1,000,000,000.
  File hold(const char* file) {
    auto f = File::open(b.path(file));
    EXPECT_TRUE(f.ok());
    EXPECT_TRUE(f->try_lock(kLockBase, 1, LockKind::Exclusive));
    return std::move(*f);
  }
  std::string status_on_disk(const std::string& name) {
    // Uses a separate session so the value read is what reached the file, not what db still
    // buffers.
    Session s;
    EXPECT_TRUE(s.use(b.path(kUserFile), "U"));
    EXPECT_TRUE(s.ord_list_add(b.path(kUserN1File)).ok());
    EXPECT_TRUE(s.seek(name));
    return util::trim(s.get_c("USERSTAT"));
  }

  test::Board b;
  util::FakeClock clock;
  Session db;
};

TEST_F(HeldLocks, AHeldIndexLockFailsAKeyChangeAfterTheWaitNamingTheIndex) {
  File held = hold(kUserN2File);
  ASSERT_TRUE(db.seek("ADAMS"));
  ASSERT_TRUE(db.rlock());
  ASSERT_TRUE(db.put_c("USERSTAT", "O").ok());
  // Writing the keys needs USER.N2's lock, so the write fails once the default wait of 5000 to
  // 5500 ms has passed.
  db.unlock();  // writes the record and its keys
  EXPECT_EQ(db.last_error().code, ErrorCode::Locked);
  EXPECT_NE(db.last_error().message.find("USER.N2"), std::string::npos) << db.last_error().message;
  EXPECT_GE(clock.slept_ms(), 5000);
  EXPECT_LT(clock.slept_ms(), 5500);
  EXPECT_EQ(status_on_disk("ADAMS"), "I") << "the record is put back as its keys have it";

  // With a shorter wait, and once the lock is free again.
  db.set_lock_wait_ms(300);
  Session quick;
  quick.set_clock(&clock);
  quick.set_lock_wait_ms(300);
  ASSERT_TRUE(quick.use(b.path(kUserFile), kUserAlias));
  ASSERT_TRUE(quick.ord_list_add(b.path(kUserN2File)).ok());
  quick.go_to(2);
  ASSERT_TRUE(quick.rlock());
  const std::int64_t before = clock.slept_ms();
  ASSERT_TRUE(quick.put_c("USERSTAT", "U").ok());
  quick.unlock();
  EXPECT_EQ(quick.last_error().code, ErrorCode::Locked);
  EXPECT_GE(clock.slept_ms() - before, 300);
  // The shorter wait ends between 300 and 600 ms.
  EXPECT_LT(clock.slept_ms() - before, 600);

  held.close();
  ASSERT_TRUE(db.seek("ADAMS"));
  ASSERT_TRUE(db.rlock());
  ASSERT_TRUE(db.put_c("USERSTAT", "O").ok());
  EXPECT_TRUE(db.commit().ok());
  db.unlock();
  // Once the lock is released, the same change is committed and is visible to a fresh session.
  EXPECT_EQ(status_on_disk("ADAMS"), "O");
}

TEST_F(HeldLocks, AHeldHeaderLockFailsAnAppendAfterTheWaitNamingTheTable) {
  File held = hold(kUserFile);
  // An append needs the table's header lock, which another workstation holds.
  EXPECT_FALSE(db.append_blank());
  EXPECT_EQ(db.last_error().code, ErrorCode::Locked);
  EXPECT_NE(db.last_error().message.find("USER.DB"), std::string::npos) << db.last_error().message;
  EXPECT_GE(clock.slept_ms(), 5000);
  EXPECT_LT(clock.slept_ms(), 5500);
  held.close();
  EXPECT_TRUE(db.append_blank());
  // SetUp added two records, so the append becomes record 3.
  EXPECT_EQ(db.lastrec(), 3u);
}

// A walk that cannot read its records gives up after one wait, with the
// reason, and takes the lock for no fault of the index.
TEST_F(HeldLocks, AHeldHeaderLockEndsAWalkAfterOneWait) {
  // A fresh session must read the table for every walk, so each walk runs into the held lock.
  Session reader;  // nothing of the table read yet
  reader.set_clock(&clock);
  ASSERT_TRUE(reader.use(b.path(kUserFile), kUserAlias));
  ASSERT_TRUE(reader.ord_list_add(b.path(kUserN1File)).ok());
  File held = hold(kUserFile);
  const struct {
    const char* what;
    std::function<void()> move;
  } walks[] = {
      {"seek", [&] { EXPECT_FALSE(reader.seek("BAKER")); }},
      {"name order", [&] { reader.set_order(1), reader.go_top(); }},
      {"backwards", [&] { reader.set_order(1), reader.go_bottom(); }},
      {"record order", [&] { reader.set_order(0), reader.go_top(); }},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.what);
    const std::int64_t before = clock.slept_ms();
    // Every kind of walk ends at eof after a single wait instead of retrying.
    w.move();
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.last_error().code, ErrorCode::Locked);
    EXPECT_NE(reader.last_error().message.find("USER.DB is locked"), std::string::npos) << reader.last_error().message;
    EXPECT_GE(clock.slept_ms() - before, 5000);
    EXPECT_LT(clock.slept_ms() - before, 5500);
    // No index is reported as damaged, since the failure came from the table lock.
    EXPECT_EQ(reader.take_index_trouble(), std::vector<std::string>{});
  }
  held.close();
  // After the release the same session seeks normally in name order.
  reader.set_order(1);
  EXPECT_TRUE(reader.seek("BAKER"));
}

TEST_F(HeldLocks, AReaderOfAHeldIndexGivesUpAfterTheWait) {
  File held = hold(kUserN1File);
  Session reader;  // nothing of the index read yet: a seek needs its shared lock
  reader.set_clock(&clock);
  ASSERT_TRUE(reader.use(b.path(kUserFile), kUserAlias));
  ASSERT_TRUE(reader.ord_list_add(b.path(kUserN1File)).ok());
  EXPECT_FALSE(reader.seek("BAKER"));
  EXPECT_EQ(reader.last_error().code, ErrorCode::Locked);
  // The message names the index and the wait in seconds to one decimal.
  EXPECT_EQ(reader.last_error().message, "USER.N1 is locked by another workstation (waited 5.0 s)");
  EXPECT_LT(clock.slept_ms(), 5500);
  held.close();
  EXPECT_TRUE(reader.seek("BAKER"));
}

}  // namespace
}  // namespace tavlex::store
