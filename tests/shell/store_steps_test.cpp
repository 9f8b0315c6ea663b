/*
 * Tests StoreSteps, which handles the table, index and version checks itself and passes the other
 * start-up steps on to the StartupSteps it wraps. The fakes count how often each dialog is shown
 * and return a set answer, and a test Board supplies the data directory and environment. The cases
 * are: quitting on a missing table, repairing indexes, restoring a table left in SAVE.DB by an
 * interrupted upgrade, starting on a read-only folder, and quitting the version dialog.
 */
#include "shell/store_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "shell/board_steps.h"
#include "store/file.h"
#include "store/old_tables.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/board.h"
#include "support/process.h"
#include "util/text.h"

namespace tavlex::shell {
namespace {

namespace fs = std::filesystem;

// The three checks are recorded with a "rest " prefix, so if StoreSteps passed one of them on, it
// would show up in calls. The comma expressions record the call and then return a default Status.
struct Rest final : StartupSteps {
  std::vector<std::string> calls;
  Status find_data_dir() override { return calls.push_back("find_data_dir"), Status(); }
  void N_READY() override { calls.push_back("N_READY"); }
  void prepare_engine() override { calls.push_back("prepare_engine"); }
  Status DBF_CHEK() override { return calls.push_back("rest DBF_CHEK"), Status(); }
  Status NTX_CHEK() override { return calls.push_back("rest NTX_CHEK"), Status(); }
  Status VER_CHEK() override { return calls.push_back("rest VER_CHEK"), Status(); }
  Status SYS_CHEK() override { return calls.push_back("SYS_CHEK"), Status(); }
  void SYS_INIT() override { calls.push_back("SYS_INIT"); }
  Status GET_USER() override { return calls.push_back("GET_USER"), Status(); }
  void INOUTINI() override { calls.push_back("INOUTINI"); }
  void close_all_tables() override { calls.push_back("close_all_tables"); }
  void BYE_USER() override { calls.push_back("BYE_USER"); }
};

// Counts each time it is asked and returns answer. The default false plays a person choosing Quit.
struct CheckDialog final : store::DatabaseCheckDialog {
  bool answer = false;
  int shown = 0;
  bool ask_create(const std::vector<std::string>&) override { return ++shown, answer; }
};

// Acts as both the dialog and its progress meters. The conversion runs only when answer is true,
// so a false answer leaves the tables untouched.
struct VersionDialog final : store::VersionDialog, store::VersionMeters {
  bool answer = true;
  int shown = 0;
  bool run(const std::function<void(store::VersionMeters&)>& convert) override {
    ++shown;
    if (answer) convert(*this);
    return answer;
  }
  void disable_buttons() override {}
  void set_meter(int, int) override {}
};

// steps is declared last because it holds references to every member above it.
struct StoreStepsTest : ::testing::Test {
  test::Board b{false};
  Rest rest;
  CheckDialog check;
  VersionDialog version;
  test::FakeMessageBoxes boxes;
  StoreSteps steps{rest, b.env, check, version, boxes};
};

// An empty folder makes the check ask once, and Quit leaves the folder with no files at all.
TEST_F(StoreStepsTest, QuitInTheCheckDialogEndsWithoutCreating) {
  EXPECT_FALSE(steps.DBF_CHEK().ok());
  EXPECT_EQ(check.shown, 1);
  EXPECT_TRUE(fs::is_empty(b.dir.path()));
}

TEST_F(StoreStepsTest, CreatedTablesNeedNoUpgradeAndTheRestIsPassedOn) {
  check.answer = true;
  ASSERT_TRUE(steps.DBF_CHEK().ok());
  ASSERT_TRUE(steps.NTX_CHEK().ok());
  ASSERT_TRUE(steps.VER_CHEK().ok());
  // Tables that have just been created are already current, so the version dialog is never shown.
  EXPECT_EQ(version.shown, 0);
  steps.N_READY();
  ASSERT_TRUE(steps.SYS_CHEK().ok());
  ASSERT_TRUE(steps.GET_USER().ok());
  steps.BYE_USER();
  // Only the steps that StoreSteps does not handle itself reach rest, in the order they were
  // called.
  EXPECT_EQ(rest.calls, (std::vector<std::string>{"N_READY", "SYS_CHEK", "GET_USER", "BYE_USER"}));
}

// A person added by a workstation that stopped before the person's index
// entries: the index check files them and tells the person at the board.
TEST_F(StoreStepsTest, TheIndexCheckSaysWhatItRepaired) {
  check.answer = true;
  ASSERT_TRUE(steps.DBF_CHEK().ok());
  ASSERT_TRUE(steps.NTX_CHEK().ok());
  EXPECT_TRUE(boxes.shown.empty());
  {
    // Appends a USER.DB record through a session that has no indexes open, so USER.N1 and USER.N2
    // miss the entry. The session closes at the end of the block.
    store::Session raw;
    ASSERT_TRUE(raw.use(b.path(store::kUserFile), "RAW"));
    ASSERT_TRUE(raw.append_blank());
    ASSERT_TRUE(raw.put_c("USERNAME", "ANNA").ok());
  }
  // A single info box lists each repaired index along with its count.
  ASSERT_TRUE(steps.NTX_CHEK().ok());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "info");
  EXPECT_EQ(boxes.shown[0].title, "Tavlex Database Check");
  EXPECT_NE(boxes.shown[0].text.find("\nUSER.N1 was out of step with USER.DB: 1 entry put right\n"
                                     "USER.N2 was out of step with USER.DB: 1 entry put right"),
            std::string::npos)
      << boxes.shown[0].text;
  b.open_users();
  // The repaired index now finds the added person.
  EXPECT_TRUE(b.db.seek("ANNA"));
}

// A table whose data sits in a SAVE.DB left by an interrupted upgrade is
// restored before the table check could offer to create it empty; the
// version check then converts it.
TEST_F(StoreStepsTest, LeftSaveIsRestoredBeforeTheTableCheck) {
  test::OldData d;
  test::write_old_tables(b.dir.str(), d);
  // An earlier program had converted SYST.DB and moved USER.DB to SAVE.DB.
  ASSERT_TRUE(store::erase_file(b.path(store::kSystFile)).ok());
  ASSERT_TRUE(store::rename_file(b.path(store::kUserFile), b.path(store::kSaveFile)).ok());
  ASSERT_TRUE(store::Session::create_table(b.path(store::kSystFile), store::syst_fields()).ok());
  ASSERT_TRUE(b.db.use(b.path(store::kSystFile), store::kSystAlias, store::OpenMode::Exclusive));
  ASSERT_TRUE(b.db.append_blank());
  ASSERT_TRUE(store::write_syst_defaults(b.db).ok());
  b.db.close_all();
  // No question is asked because USER.DB is rebuilt from SAVE.DB before the check looks for
  // missing tables.
  ASSERT_TRUE(steps.DBF_CHEK().ok());
  EXPECT_EQ(check.shown, 0);
  ASSERT_TRUE(steps.NTX_CHEK().ok());
  ASSERT_TRUE(steps.VER_CHEK().ok()) << (boxes.shown.empty() ? "" : boxes.shown.back().text);
  EXPECT_EQ(version.shown, 1);
  ASSERT_EQ(boxes.shown.size(), 2u);  // what was restored, then what was completed
  b.open_users();
  // The restored table holds only the live people from the old data.
  EXPECT_EQ(b.db.lastrec(), static_cast<std::uint32_t>(d.live_people()));
  b.db.close_all();

  version.answer = false;  // current now: not asked again
  ASSERT_TRUE(steps.VER_CHEK().ok());
  EXPECT_EQ(version.shown, 1);
}

// A folder the person may only read (or a read-only share): the start-up
// checks pass without a message and without writing anything, and the
// settings and the person's status are read.
TEST_F(StoreStepsTest, OnAFolderThatCanOnlyBeReadTheStartUpChecksPassAndWriteNothing) {
  check.answer = true;
  ASSERT_TRUE(steps.DBF_CHEK().ok());
  b.open_users();
  b.add_person("ANNA", "O");
  b.db.close_all();
  // The file times taken next are compared after the checks, proving that nothing was written.
  test::make_read_only(b.dir.str());
  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::directory_iterator(b.dir.path())) before[e.path().filename()] = e.last_write_time();
  // Runs in the child process of EXPECT_EXIT, so it reports through its exit code. Code 3 means
  // the privileges could not be dropped, and code 1 means an expectation failed.
  const auto reader = [&] {
    if (!test::become_unprivileged()) _exit(3);
    EXPECT_TRUE(steps.DBF_CHEK().ok());
    EXPECT_TRUE(steps.NTX_CHEK().ok());
    EXPECT_TRUE(steps.VER_CHEK().ok());
    EXPECT_TRUE(store::SYS_CHEK(b.env, boxes).ok());
    store::SYS_INIT(b.st);
    // INOUTINI reads this person's status and expects the name padded to 64 characters.
    b.st.user.MUSERNAME = util::padr("ANNA", 64);
    INOUTINI(b.env);
    EXPECT_EQ(b.st.shell.CMYSTAT, "O");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    // The count of 1 comes from the DBF_CHEK that made the tables before the fork.
    EXPECT_EQ(check.shown, 1) << "asked only when the tables were made";
    std::map<std::string, fs::file_time_type> after;
    for (const auto& e : fs::directory_iterator(b.dir.path())) after[e.path().filename()] = e.last_write_time();
    EXPECT_EQ(after, before);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  };
  EXPECT_EXIT(reader(), ::testing::ExitedWithCode(0), "");
}

TEST_F(StoreStepsTest, QuitInTheVersionDialogEnds) {
  test::write_old_tables(b.dir.str(), test::OldData{});
  version.answer = false;
  EXPECT_FALSE(steps.VER_CHEK().ok());
  // No journal file exists, which confirms the quit happened before any conversion began.
  EXPECT_FALSE(store::file_exists(b.path(store::kJournalFile)));
}

}  // namespace
}  // namespace tavlex::shell
