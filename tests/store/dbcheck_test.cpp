/*
 * Tests the startup checks. DBF_CHEK lists the missing tables in a dialog and creates them only on
 * consent, first asking whether to make an absent data directory. NTX_VALID judges an index by its
 * size alone. NTX_CHEK rebuilds bad indexes, packing the table when it does. SYS_CHEK loads the
 * single SYST record into settings. The dialog and message boxes are fakes that record what was
 * shown and return scripted answers. Board(false) starts from an empty data directory, and Board()
 * starts with every table in place.
 */
#include "store/dbcheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "store/file.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/board.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

using test::Board;
namespace fs = std::filesystem;

// Counts how often it is shown, keeps the last lines and always returns the answer given to the
// constructor, so a test can play both Create and Quit.
class FakeCheckDialog final : public DatabaseCheckDialog {
 public:
  explicit FakeCheckDialog(bool create) : create_(create) {}
  bool ask_create(const std::vector<std::string>& lines) override {
    ++shown;
    this->lines = lines;
    return create_;
  }
  int shown = 0;
  std::vector<std::string> lines;

 private:
  bool create_;
};

// Maps each file name to its last write time. Equal maps before and after prove that no file was
// added, removed or rewritten.
std::map<std::string, fs::file_time_type> stamps(const Board& b) {
  std::map<std::string, fs::file_time_type> out;
  for (const auto& e : fs::directory_iterator(b.dir.path())) out[e.path().filename()] = e.last_write_time();
  return out;
}

TEST(DbfChek, AllTablesPresentShowsNothingAndChangesNothing) {
  Board b;
  const auto before = stamps(b);
  FakeCheckDialog dialog(true);
  test::FakeMessageBoxes boxes;
  // With all tables present, the check succeeds without showing the dialog, whatever answer the
  // dialog would give.
  EXPECT_TRUE(DBF_CHEK(b.env, dialog, boxes).ok());
  EXPECT_EQ(dialog.shown, 0);
  EXPECT_EQ(stamps(b), before);
}

TEST(DbfChek, EmptyDirectoryListsAllFourInOrderAndQuitCreatesNothing) {
  Board b(false);
  FakeCheckDialog dialog(false);
  test::FakeMessageBoxes boxes;
  Status s = DBF_CHEK(b.env, dialog, boxes);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, ErrorCode::Cancelled);
  // Only the four .DB tables are listed, never their indexes, and in this fixed order rather than
  // alphabetically.
  EXPECT_EQ(dialog.lines, (std::vector<std::string>{"SYST.DB Database Not Found.", "ACTY.DB Database Not Found.",
                                                    "ERRS.DB Database Not Found.", "USER.DB Database Not Found."}));
  // Quit leaves the directory exactly as empty as it was.
  EXPECT_TRUE(fs::is_empty(b.dir.path()));
}

TEST(DbfChek, CreateWritesTheSystemRecordAndEmptyTablesWithIndexes) {
  Board b(false);
  FakeCheckDialog dialog(true);
  test::FakeMessageBoxes boxes;
  ASSERT_TRUE(DBF_CHEK(b.env, dialog, boxes).ok());
  for (const char* f : {kSystFile, kUserFile, kActyFile, kErrsFile}) EXPECT_TRUE(file_exists(b.path(f))) << f;
  // Each freshly built index is exactly 2048 bytes, the smallest size NTX_VALID accepts.
  for (const char* f : {kUserN1File, kUserN2File, kActyNxFile, kErrsNxFile})
    EXPECT_EQ(*file_size(b.path(f)), 2048u) << f;

  ASSERT_TRUE(b.db.use(b.path(kSystFile), kSystAlias, OpenMode::Shared));
  // The new SYST table holds exactly one record, filled with the defaults checked below.
  EXPECT_EQ(b.db.lastrec(), 1u);
  b.db.go_top();
  EXPECT_EQ(util::rtrim(b.db.get_c("SYSTNAME")), "Network In-Out System");
  EXPECT_EQ(b.db.get_c("SYSTWIN3"), "1.30");
  EXPECT_EQ(b.db.get_c("SYSTVERS"), "0.00");
  EXPECT_EQ(util::rtrim(b.db.get_c("SYSTHOTP")), "C:\\TEMP");
  EXPECT_EQ(b.db.get_n("SYSTINCR"), 2.0);
  EXPECT_EQ(b.db.get_n("SYSTDATA"), 5.0);
  EXPECT_EQ(b.db.get_c("SYSTDATE"), "US");
  EXPECT_TRUE(b.db.get_l("SYSTFULL"));
  b.db.close_all();
  for (const char* f : {kUserFile, kActyFile, kErrsFile}) {
    ASSERT_TRUE(b.db.use(b.path(f), "T", OpenMode::Shared));
    EXPECT_EQ(b.db.lastrec(), 0u) << f;
    b.db.close_all();
  }
}

// "&Create" for a data directory that does not exist: the person is asked
// whether to make it; a directory that cannot be made is said, with where and why.
TEST(DbfChek, CreateInADirectoryThatDoesNotExistOffersToMakeIt) {
  Board b(false);
  b.st.MDATAPATH = b.dir.file("new/board");
  FakeCheckDialog dialog(true);
  test::FakeMessageBoxes boxes;
  // No: nothing is made, and the program ends.
  EXPECT_EQ(DBF_CHEK(b.env, dialog, boxes).error().code, ErrorCode::Cancelled);
  // The dialog answered Create, but a yes/no box about the directory comes first. With no scripted
  // answer it counts as No.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "yesno");
  EXPECT_NE(boxes.shown[0].text.find(b.st.MDATAPATH + " does not exist"), std::string::npos) << boxes.shown[0].text;
  EXPECT_FALSE(fs::exists(b.st.MDATAPATH));
  // Yes: the directory and the tables.
  boxes.answers = {true};
  ASSERT_TRUE(DBF_CHEK(b.env, dialog, boxes).ok());
  EXPECT_TRUE(missing_table_lines(b.st).empty());
  EXPECT_TRUE(file_exists(b.path(kUserN2File)));
  // A directory that cannot be made (a file stands in its way).
  std::ofstream(b.dir.file("plain")) << "x";
  b.st.MDATAPATH = b.dir.file("plain/board");
  boxes.shown.clear();
  boxes.answers = {true};
  EXPECT_FALSE(DBF_CHEK(b.env, dialog, boxes).ok());
  // The yes/no box comes first and the stop box second, and the stop box names the path.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].kind, "stop");
  EXPECT_NE(boxes.shown[1].text.find(b.st.MDATAPATH + " could not be made"), std::string::npos) << boxes.shown[1].text;
}

// Only the missing table is created. An existing SYST with a changed name must survive the check.
TEST(DbfChek, OnlyUserMissingKeepsTheSettings) {
  Board b;
  ASSERT_TRUE(b.db.use(b.path(kSystFile), kSystAlias, OpenMode::Shared));
  b.db.go_top();
  ASSERT_TRUE(b.db.rlock());
  ASSERT_TRUE(b.db.put_c("SYSTNAME", "Head Office").ok());
  b.db.close_all();
  // The USER table and both of its indexes are removed, so the check has to build all three.
  for (const char* f : {kUserFile, kUserN1File, kUserN2File}) ASSERT_TRUE(erase_file(b.path(f)).ok());

  FakeCheckDialog dialog(true);

  test::FakeMessageBoxes boxes;
  ASSERT_TRUE(DBF_CHEK(b.env, dialog, boxes).ok());
  EXPECT_EQ(dialog.lines, std::vector<std::string>{"USER.DB Database Not Found."});
  EXPECT_TRUE(NTX_VALID(b.path(kUserN1File)));
  EXPECT_TRUE(NTX_VALID(b.path(kUserN2File)));
  ASSERT_TRUE(b.db.use(b.path(kSystFile), kSystAlias, OpenMode::Shared));
  b.db.go_top();
  EXPECT_EQ(util::rtrim(b.db.get_c("SYSTNAME")), "Head Office");
}

TEST(NtxValid, SizeRule) {
  Board b(false);
  const auto write = [&](const char* name, std::size_t n) {
    std::ofstream(b.path(name), std::ios::binary) << std::string(n, '\0');
  };
  // 2047 and 2048 bytes sit on either side of the size limit, and a file that does not exist
  // counts as invalid.
  write("A.NX", 2047);
  write("B.NX", 2048);
  EXPECT_FALSE(NTX_VALID(b.path("A.NX")));
  EXPECT_TRUE(NTX_VALID(b.path("B.NX")));
  EXPECT_FALSE(NTX_VALID(b.path("C.NX")));
}

TEST(NtxChek, ShortIndexIsRebuiltAndAGoodOneLeftAlone) {
  Board b;
  const auto good = fs::last_write_time(b.path(kErrsNxFile));
  // One byte short of the minimum, so NTX_CHEK must rebuild this index, while the ERRS index keeps
  // its time stamp.
  std::ofstream(b.path(kActyNxFile), std::ios::binary | std::ios::trunc) << std::string(2047, '\0');
  NTX_CHEK(b.env);
  EXPECT_EQ(*file_size(b.path(kActyNxFile)), 2048u);
  EXPECT_EQ(fs::last_write_time(b.path(kErrsNxFile)), good);
  // Afterwards work area 1 is selected and nothing is left open in it.
  EXPECT_EQ(b.db.selected(), 1);
  EXPECT_FALSE(b.db.used());
}

TEST(NtxChek, MissingUserN2PacksTheTableAndRewritesBothIndexes) {
  Board b;
  b.open_users();
  b.add_person("ANNA");
  b.add_person("BRUNO");
  b.add_person("CARLA");
  ASSERT_TRUE(b.db.seek("BRUNO"));
  ASSERT_TRUE(b.db.rlock());
  // The record is blanked and deleted. lastrec counts physical records, so a count of 2 after the
  // check shows the rebuild packed it out.
  ASSERT_TRUE(b.db.put_c("USERNAME", "").ok());
  ASSERT_TRUE(b.db.delete_record().ok());
  b.db.close_all();
  ASSERT_TRUE(erase_file(b.path(kUserN2File)).ok());

  NTX_CHEK(b.env);
  b.db.set_deleted(false);
  b.open_users();
  EXPECT_EQ(b.db.lastrec(), 2u);
  std::vector<std::string> by_status;
  // The second index gives the order of the by_status list. Seeking on the first index proves it
  // was rewritten as well.
  b.db.set_order(2);
  for (b.db.go_top(); !b.db.eof(); b.db.skip()) by_status.push_back(util::rtrim(b.db.get_c("USERNAME")));
  EXPECT_EQ(by_status, (std::vector<std::string>{"ANNA", "CARLA"}));
  b.db.set_order(1);
  EXPECT_TRUE(b.db.seek("CARLA"));
}

TEST(NtxChek, TableHeldElsewhereIsSkippedSilently) {
  Board b;
  Session other;
  // While another session holds ACTY open, NTX_CHEK cannot take the table for a rebuild, so the
  // missing index stays missing and no error is raised.
  ASSERT_TRUE(other.use(b.path(kActyFile), kActyAlias, OpenMode::Shared));
  ASSERT_TRUE(erase_file(b.path(kActyNxFile)).ok());
  NTX_CHEK(b.env);
  EXPECT_FALSE(file_exists(b.path(kActyNxFile)));
}

TEST(SysChek, ReadsTheSettings) {
  Board b;
  ASSERT_TRUE(b.db.use(b.path(kSystFile), kSystAlias, OpenMode::Shared));
  b.db.go_top();
  ASSERT_TRUE(b.db.rlock());
  // Non-default values in three fields of different types show that SYS_CHEK reads the record
  // rather than keeping defaults.
  ASSERT_TRUE(b.db.put_n("SYSTINCR", 0.25).ok());
  ASSERT_TRUE(b.db.put_c("SYSTTIME", "24").ok());
  ASSERT_TRUE(b.db.put_l("SYSTOPEN", false).ok());
  b.db.close_all();

  test::FakeMessageBoxes boxes;
  ASSERT_TRUE(SYS_CHEK(b.env, boxes).ok());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(b.st.settings.MSYSTINCR, 0.25);
  EXPECT_EQ(b.st.settings.MSYSTTIME, "24");
  EXPECT_FALSE(b.st.settings.MSYSTOPEN);
  EXPECT_EQ(util::rtrim(b.st.settings.MSYSTNAME), "Network In-Out System");
  EXPECT_EQ(b.st.settings.MSYSTDATA, 5);
  EXPECT_FALSE(b.db.used());
}

TEST(SysChek, UnreadableSettingsStopTheProgram) {
  Board b;
  Session other;
  // An exclusive open elsewhere makes SYST unreadable. Exactly one stop box with a fixed text and
  // title follows.
  ASSERT_TRUE(other.use(b.path(kSystFile), kSystAlias, OpenMode::Exclusive));
  test::FakeMessageBoxes boxes;
  EXPECT_FALSE(SYS_CHEK(b.env, boxes).ok());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "stop");
  EXPECT_EQ(boxes.shown[0].text, "File Access Error: SYST.DB");
  EXPECT_EQ(boxes.shown[0].title, "Stop!");
}

}  // namespace
}  // namespace tavlex::store

namespace tavlex::store {
namespace {

// The mere presence of UPGRADE.JNL makes NTX_CHEK leave even a 100-byte index untouched.
TEST(NtxChek, StandsAsideWhileAnUpgradeIsPending) {
  test::Board b;
  std::ofstream(b.path(kActyNxFile), std::ios::binary | std::ios::trunc) << std::string(100, '\0');
  std::ofstream(b.path("UPGRADE.JNL")) << "";
  NTX_CHEK(b.env);
  EXPECT_EQ(*file_size(b.path(kActyNxFile)), 100u);
}

}  // namespace
}  // namespace tavlex::store
