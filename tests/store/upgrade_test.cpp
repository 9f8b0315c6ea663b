#include "store/upgrade.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "store/dbcheck.h"
#include "store/file.h"
#include "store/old_tables.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

using test::Board;
using test::OldData;
namespace fs = std::filesystem;

class FakeVersionDialog final : public VersionDialog, public VersionMeters {
 public:
  explicit FakeVersionDialog(bool convert) : convert_(convert) {}
  bool run(const std::function<void(VersionMeters&)>& convert) override {
    ++shown;
    if (!convert_) return false;
    convert(*this);
    return true;
  }
  void disable_buttons() override { disabled = true; }
  void set_meter(int id, int value) override { meters[id].push_back(value); }

  int shown = 0;
  bool disabled = false;
  std::map<int, std::vector<int>> meters;

 private:
  bool convert_;
};

std::map<std::string, fs::file_time_type> stamps(const std::string& dir) {
  std::map<std::string, fs::file_time_type> out;
  for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename()] = e.last_write_time();
  return out;
}

TEST(VerChek, CurrentDataShowsNothingAndChangesNothing) {
  Board b;
  const auto before = stamps(b.dir.str());
  FakeVersionDialog dialog(true);
  test::FakeMessageBoxes boxes;
  EXPECT_TRUE(VER_CHEK(b.env, dialog, boxes).ok());
  EXPECT_EQ(dialog.shown, 0);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(stamps(b.dir.str()), before);
  EXPECT_EQ(b.db.selected(), 1);
  EXPECT_FALSE(b.db.used());
}

// Older data is recognised by a missing SYSTWIN3 or another version in it;
// quitting ends the program without changing any file.
TEST(VerChek, OlderDataAsksAndQuitChangesNothing) {
  for (const std::string version : {"", "1.20"}) {
    SCOPED_TRACE(version);
    Board b(false);
    OldData d;
    d.version = version;
    test::write_old_tables(b.dir.str(), d);
    const auto before = stamps(b.dir.str());
    FakeVersionDialog dialog(false);
    test::FakeMessageBoxes boxes;
    Status s = VER_CHEK(b.env, dialog, boxes);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, ErrorCode::Cancelled);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(stamps(b.dir.str()), before);
  }
}

TEST(VerUpda2, ConvertsEveryTableWithItsMappingMetersAndIndexes) {
  for (const std::string version : {"", "1.20"}) {
    SCOPED_TRACE(version);
    Board b(false);
    OldData d;
    d.acty = 3;
    d.version = version;
    test::write_old_tables(b.dir.str(), d);
    FakeVersionDialog dialog(true);
    test::FakeMessageBoxes boxes;
    ASSERT_TRUE(VER_CHEK(b.env, dialog, boxes).ok());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(dialog.disabled);
    EXPECT_EQ(dialog.meters[101], (std::vector<int>{0, 100}));
    EXPECT_EQ(dialog.meters[102], (std::vector<int>{0, 33, 66, 100}));  // 3 live, 2 deleted
    EXPECT_EQ(dialog.meters[103], (std::vector<int>{0, 33, 66, 100}));
    EXPECT_EQ(dialog.meters[104], std::vector<int>{0});  // an empty log's meter stays at 0
    EXPECT_TRUE(test::converted_correctly(b.dir.str(), d));
    EXPECT_EQ(b.pump.calls, 1 + 3 + 3);
    EXPECT_FALSE(b.db.used());

    // Names stored left-aligned are found by name; the next start goes straight on.
    b.open_users();
    EXPECT_TRUE(b.db.seek(user_name_key("PERSON 003")));
    b.db.close_all();
    FakeVersionDialog again(true);
    ASSERT_TRUE(VER_CHEK(b.env, again, boxes).ok());
    EXPECT_EQ(again.shown, 0);
  }
}

// A file server that keeps no hard links (link() refused, as on many SMB
// shares): each table is renamed to SAVE.DB and the new one takes its name.
TEST(VerUpda2, WithoutHardLinksEachTableIsRenamedAsideAndConverted) {
  for (const int refusal : {EPERM, EOPNOTSUPP, EXDEV}) {
    SCOPED_TRACE(refusal);
    Board b(false);
    OldData d;
    test::write_old_tables(b.dir.str(), d);
    set_fault(FaultPlan{FaultOp::Link, 0, refusal, true});
    std::vector<std::string> seen;
    UpgradeHooks hooks;
    hooks.at_step = [&](const std::string& step) {
      if (step.find(" saved") == std::string::npos) return;
      const std::string table = step.substr(0, step.find(' '));
      seen.push_back(table + (file_exists(b.path(table)) ? " kept" : " moved") +
                     (file_exists(b.path(kSaveFile)) ? ", SAVE.DB" : ""));
    };
    FakeVersionDialog dialog(true);
    test::FakeMessageBoxes boxes;
    const Status s = VER_CHEK(b.env, dialog, boxes, hooks);
    set_fault(std::nullopt);
    ASSERT_TRUE(s.ok()) << (boxes.shown.empty() ? "" : boxes.shown.back().text);
    EXPECT_EQ(seen, (std::vector<std::string>{"SYST.DB moved, SAVE.DB", "USER.DB moved, SAVE.DB",
                                              "ACTY.DB moved, SAVE.DB", "ERRS.DB moved, SAVE.DB"}));
    EXPECT_TRUE(test::converted_correctly(b.dir.str(), d));
    for (const char* f : {kSaveFile, kJournalFile, kNewFile}) EXPECT_FALSE(file_exists(b.path(f))) << f;
  }
  // Any other failure of link() is a failure, not a file server without links.
  Board b(false);
  test::write_old_tables(b.dir.str(), OldData{});
  set_fault(FaultPlan{FaultOp::Link, 0, EIO, true});
  FakeVersionDialog dialog(true);
  test::FakeMessageBoxes boxes;
  EXPECT_FALSE(VER_CHEK(b.env, dialog, boxes).ok());
  set_fault(std::nullopt);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("Input/output error"), std::string::npos) << boxes.shown[0].text;
  for (const char* f : {kSystFile, kUserFile, kActyFile, kErrsFile}) EXPECT_TRUE(file_exists(b.path(f))) << f;
}

// An administrator with a private umask upgrades a shared board: the new
// tables keep the permissions and group of the old ones, and a link planted
// under the journal's old temporary name leads nowhere.
TEST(VerUpda2, TheNewTablesKeepThePermissionsAndGroupOfTheOldOnes) {
  Board b(false);
  test::write_old_tables(b.dir.str(), OldData{});
  test::TempDir outside;
  std::ofstream(outside.file("victim")) << "precious";
  fs::create_symlink(outside.file("victim"), b.path(kJournalTemp));
  const gid_t group = ::geteuid() == 0 ? 4242 : ::getegid();
  for (const TableDef& t : board_tables()) {
    ASSERT_EQ(::chmod(b.path(t.file).c_str(), 0664), 0);
    ASSERT_EQ(::chown(b.path(t.file).c_str(), static_cast<uid_t>(-1), group), 0);
  }
  const mode_t old_mask = ::umask(077);
  FakeVersionDialog dialog(true);
  test::FakeMessageBoxes boxes;
  const Status s = VER_CHEK(b.env, dialog, boxes);
  ::umask(old_mask);
  ASSERT_TRUE(s.ok()) << s.error().message;
  for (const TableDef& t : board_tables()) {
    struct stat st {};
    ASSERT_EQ(::stat(b.path(t.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u) << t.file;
    EXPECT_EQ(st.st_gid, group) << t.file;
  }
  EXPECT_EQ(test::read_file(outside.file("victim")), "precious");
  EXPECT_TRUE(test::converted_correctly(b.dir.str(), OldData{}));
}

// USERSTAT comes from the older USERGONE; a USERSTAT of the old table takes
// precedence; with neither it stays blank.
TEST(VerUpda2, StatusFromUsergoneOrUserstat) {
  struct Case {
    bool has_gone, gone, has_stat;
    const char* stat;
    const char* expected;
  } cases[] = {
      {true, true, false, "", "O"},   {true, false, false, "", "I"},  {true, true, true, "U", "U"},
      {false, false, true, "O", "O"}, {false, false, false, "", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + (c.has_gone ? " gone" : "") + (c.has_stat ? " stat" : ""));
    Board b(false);
    OldData empty;
    empty.people = empty.acty = 0;
    test::write_old_tables(b.dir.str(), empty);
    ASSERT_TRUE(erase_file(b.path(kUserFile)).ok());
    std::vector<FieldDef> fields = {{"USERNAME", FieldType::Character, 64}};
    if (c.has_gone) fields.push_back({"USERGONE", FieldType::Logical, 1});
    if (c.has_stat) fields.push_back({"USERSTAT", FieldType::Character, 1});
    ASSERT_TRUE(Session::create_table(b.path(kUserFile), fields).ok());
    ASSERT_TRUE(b.db.use(b.path(kUserFile), "OLD", OpenMode::Exclusive));
    ASSERT_TRUE(b.db.append_blank());
    ASSERT_TRUE(b.db.put_c("USERNAME", "ANNA").ok());
    if (c.has_gone) {
      ASSERT_TRUE(b.db.put_l("USERGONE", c.gone).ok());
    }
    if (c.has_stat) {
      ASSERT_TRUE(b.db.put_c("USERSTAT", c.stat).ok());
    }
    b.db.close_all();

    FakeVersionDialog dialog(true);
    test::FakeMessageBoxes boxes;
    ASSERT_TRUE(VER_CHEK(b.env, dialog, boxes).ok());
    b.open_users();
    ASSERT_TRUE(b.db.seek(user_name_key("ANNA")));
    EXPECT_EQ(b.db.get_c("USERSTAT"), c.expected);
    EXPECT_EQ(b.db.get_n("USERCOL2"), 140);
    b.db.close_all();
  }
}

// Another workstation has a table open: nothing is moved or written, and the
// person is told why.
TEST(VerUpda2, TableInUseElsewhereChangesNothing) {
  Board b(false);
  test::write_old_tables(b.dir.str(), OldData{});
  const std::string ready = b.path("ready"), stop = b.path("stop");
  test::Process other(test::bin_path("store_worker"), {"hold", b.path(kActyFile), "shared", ready, stop});
  for (int i = 0; i < 500 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(ready));
  fs::remove(ready);
  const auto before = stamps(b.dir.str());

  FakeVersionDialog dialog(true);
  test::FakeMessageBoxes boxes;
  Status s = VER_CHEK(b.env, dialog, boxes);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, ErrorCode::InUse);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "stop");
  EXPECT_NE(boxes.shown[0].text.find("ACTY.DB is in use"), std::string::npos);
  EXPECT_EQ(stamps(b.dir.str()), before);
  std::ofstream(stop).put('x');
  EXPECT_EQ(other.wait(), 0);
}

// A NEW.DB that the upgrade did not write is not overwritten.
TEST(VerUpda2, ForeignScratchFileStopsBeforeAnyChange) {
  Board b(false);
  test::write_old_tables(b.dir.str(), OldData{});
  ASSERT_TRUE(Session::create_table(b.path(kNewFile), {{"MINE", FieldType::Character, 4}}).ok());
  const auto before = stamps(b.dir.str());
  FakeVersionDialog dialog(true);
  test::FakeMessageBoxes boxes;
  EXPECT_FALSE(VER_CHEK(b.env, dialog, boxes).ok());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("NEW.DB is in the data directory"), std::string::npos);
  EXPECT_EQ(stamps(b.dir.str()), before);
}

// A SAVE.DB with no journal comes from an interrupted run of an earlier
// program: its table gets its name back when that name is free, and the
// conversion resumes from it; otherwise nothing is touched.
TEST(RecoverLeftSave, MissingTableIsRestoredAndConverted) {
  Board b;  // the earlier run had converted SYST.DB already
  test::TempDir old;
  test::write_old_tables(old.str(), OldData{});
  ASSERT_TRUE(erase_file(b.path(kUserFile)).ok());
  fs::copy_file(old.file(kUserFile), b.path(kSaveFile));

  test::FakeMessageBoxes boxes;
  ASSERT_TRUE(recover_left_save(b.env, boxes).ok());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "info");
  EXPECT_NE(boxes.shown[0].text.find("USER.DB was missing"), std::string::npos);
  EXPECT_TRUE(file_exists(b.path(kUserFile)));
  auto journal = read_upgrade_journal(b.st);
  ASSERT_TRUE(journal.ok() && journal->has_value());
  EXPECT_EQ((*journal)->table, "USER.DB");

  // The table check now finds every table; the version check resumes.
  FakeVersionDialog dialog(true);
  EXPECT_TRUE(missing_table_lines(b.st).empty());
  ASSERT_TRUE(VER_CHEK(b.env, dialog, boxes).ok());
  EXPECT_EQ(dialog.meters[101], std::vector<int>{100});
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_NE(boxes.shown[1].text.find("interrupted while converting USER.DB"), std::string::npos);
  b.open_users();
  EXPECT_EQ(b.db.lastrec(), 3u);
  EXPECT_TRUE(b.db.seek(user_name_key("PERSON 005")));
  EXPECT_EQ(b.db.get_c("USERSTAT"), "O");
  b.db.close_all();
  for (const char* f : {kSaveFile, kJournalFile}) EXPECT_FALSE(file_exists(b.path(f))) << f;
}

TEST(RecoverLeftSave, AmbiguousOrDamagedLeftoversStopWithoutTouchingAnything) {
  struct Case {
    const char* what;
    const char* save_source;  // the table copied to SAVE.DB, or nullptr for a foreign file
    const char* journal;      // text of UPGRADE.JNL, or nullptr
    const char* message;
  } cases[] = {
      {"save and table both there", kUserFile, nullptr, "USER.DB exists too"},
      {"not a board table", nullptr, nullptr, "not one of the board's tables"},
      {"damaged journal", kUserFile, "TAVLEX DATA UPGRADE\nTABLE=NOPE.DB\n", "UPGRADE.JNL is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    if (c.save_source) {
      fs::copy_file(b.path(c.save_source), b.path(kSaveFile));
    } else {
      ASSERT_TRUE(Session::create_table(b.path(kSaveFile), {{"OTHER", FieldType::Character, 4}}).ok());
    }
    if (c.journal) std::ofstream(b.path(kJournalFile)) << c.journal;
    const auto before = stamps(b.dir.str());
    test::FakeMessageBoxes boxes;
    EXPECT_FALSE(recover_left_save(b.env, boxes).ok());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, "stop");
    EXPECT_NE(boxes.shown[0].text.find(c.message), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(stamps(b.dir.str()), before);
  }
}

}  // namespace
}  // namespace tavlex::store
