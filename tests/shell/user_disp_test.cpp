// The person's display preferences through "USERSET".
#include <cerrno>

#include "listing_fixture.h"
#include "store/file.h"

namespace tavlex::test {
namespace {

// Tests USER_DISP on a listing of three people, where the person signed on is "TEST PERSON".
class UserDisp : public ListingFixture {
 protected:
  void SetUp() override {
    add({{"ADAMS"}, {"TEST PERSON", "O"}, {"WHITE"}});
    b.st.settings.MSYSTHOME = false;
    b.st.user.MUSERSORT = 2;  // by status
    b.st.user.MUSERCODE = "OLD";
    b.st.user.MUSERCOMM = "Default Comment";
    b.st.user.MUSERCONT = "Default Contact";
    logic.prepare();
    open();
    // The cursor is placed on a row other than the person's own so the tests can check that
    // USER_DISP leaves the highlighted row where it was.
    b.db.seek("3WHITE");
    here = b.db.recno();
  }
  // Every field differs from the stored settings, so each field's effect can be seen on its own.
  shell::Preferences choice() {
    return {"Bright White", "Black", "Times", "10", "Italic", "At the depot", "Radio 4", "abc12"};
  }
  std::uint32_t here = 0;
};

TEST_F(UserDisp, AcceptedChoicesApplyAtOnceAndReachTheRecord) {
  screen.preferences_answer = choice();
  logic.USER_DISP();

  // The dialog opens with the current settings, shown as names rather than the codes that are
  // stored.
  const shell::Preferences& shown = screen.preferences_shown;
  EXPECT_EQ(shown.fore, "Blue");
  EXPECT_EQ(shown.back, "Bright White");
  EXPECT_EQ(shown.font, "Arial");
  EXPECT_EQ(shown.size, "12");
  EXPECT_EQ(shown.style, "Regular");
  EXPECT_EQ(shown.code, "OLD");

  EXPECT_EQ(b.st.shell.MFORE, 16777215);
  EXPECT_EQ(b.st.shell.MBACK, 0);
  EXPECT_EQ(logic.font(), (shell::FontSpec{"TIMES", false, true, 10}));
  EXPECT_EQ(b.st.user.MUSERCODE, "ABC12");
  EXPECT_NE(std::find(screen.calls.begin(), screen.calls.end(), "apply look"), screen.calls.end());
  // The listing keeps the status order set by MUSERSORT 2.
  EXPECT_EQ(b.db.recno(), here);  // the same row stays highlighted
  EXPECT_EQ(b.db.index_ord(), 2);

  // Stored values are codes, not names: "Times" is saved as "T", "Italic" as "I", and the code
  // "abc12" is upper-cased.
  const std::vector<std::pair<const char*, std::string>> stored = {
      {"USERFORE", "16"},      {"USERBACK", "1"},    {"USERFONT", "T"},
      {"USERSIZE", "10"},      {"USERFACE", "I"},    {"USERCOMM", "At the depot"},
      {"USERCONT", "Radio 4"}, {"USERCODE", "ABC12"}};
  for (const auto& [f, v] : stored) EXPECT_EQ(field("TEST PERSON", f), v) << f;
  EXPECT_EQ(activity(), (std::vector<std::string>{"Changed User Setup"}));
  EXPECT_TRUE(errors().empty());

  // Accepting again without a change still writes and logs.
  screen.preferences_answer = screen.preferences_shown;
  logic.USER_DISP();
  EXPECT_EQ(screen.preferences_shown.code, "ABC12");
  EXPECT_EQ(activity().size(), 2u);
}

TEST_F(UserDisp, CancelChangesNothingAndUnknownNamesKeepTheirSetting) {
  // With no answer set, the dialog counts as cancelled, so nothing changes and nothing is logged.
  logic.USER_DISP();
  EXPECT_EQ(b.st.user.MUSERFORE, 2);
  EXPECT_EQ(b.st.user.MUSERCODE, "OLD");
  EXPECT_EQ(field("TEST PERSON", "USERFONT"), "A");
  EXPECT_TRUE(activity().empty());

  shell::Preferences odd = choice();
  odd.fore = "Purple";
  odd.font = "Courier";
  odd.style = "Wavy";
  screen.preferences_answer = odd;
  logic.USER_DISP();
  // Unknown colour, font and style names keep their old settings, while the known fields, such as
  // the back colour and the size of 10, still apply.
  EXPECT_EQ(b.st.user.MUSERFORE, 2);
  EXPECT_EQ(b.st.shell.MFORE, 8388608);
  EXPECT_EQ(b.st.user.MUSERFONT, "A");
  EXPECT_EQ(b.st.user.MUSERFACE, "R");
  EXPECT_EQ(b.st.user.MUSERBACK, 1);
  EXPECT_EQ(logic.font(), (shell::FontSpec{"ARIAL", false, false, 10}));
}

// Choices that cannot be written (whichever step of the write fails) apply
// for this session; the error log says why and nothing claims them stored.
TEST_F(UserDisp, ChoicesThatCannotBeWrittenAreLoggedAndNotClaimed) {
  struct Case {
    const char* name;
    bool buffered;  // MSYSTBUFF: the record is synced before its lock goes
    store::FaultOp op;
    int error;
  };
  // The record-write cases come first: a failed sync leaves the record written.
  const Case cases[] = {{"record write", false, store::FaultOp::Write, ENOSPC},
                        {"record write, synced", true, store::FaultOp::Write, ENOSPC},
                        {"sync", true, store::FaultOp::Sync, EIO}};
  // The error log keeps growing across the cases, so each case expects one more "File Access
  // Error: USER.DB".
  std::vector<std::string> logged;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.st.settings.MSYSTBUFF = c.buffered;
    screen.preferences_answer = choice();
    store::set_fault(store::FaultPlan{c.op, 1, c.error});
    logic.USER_DISP();
    // The fault is cleared before the checks so that field() reads the file normally.
    store::set_fault(std::nullopt);
    EXPECT_EQ(b.st.shell.MBACK, 0);  // the look applies all the same
    // Only a failed write is sure to leave the old comment; a failed sync may leave the record
    // already written.
    if (c.op == store::FaultOp::Write) {
      EXPECT_EQ(field("TEST PERSON", "USERCOMM"), "Default Comment");
    }
    logged.push_back("File Access Error: USER.DB");
    EXPECT_EQ(errors(), logged);
    EXPECT_TRUE(activity().empty());
    EXPECT_EQ(b.db.recno(), here);
  }
}

TEST_F(UserDisp, LockedRecordLogsAnErrorButTheLookStillApplies) {
  store::Session other;
  ASSERT_TRUE(other.use(b.path(store::kUserFile), "DUSER", store::OpenMode::Shared));
  ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN1File)).ok());
  // This other session holds the person's record lock, so USER_DISP cannot lock it and logs a
  // record error instead.
  ASSERT_TRUE(other.seek("TEST PERSON") && other.rlock());
  screen.preferences_answer = choice();
  logic.USER_DISP();
  EXPECT_EQ(b.st.shell.MBACK, 0);
  EXPECT_EQ(field("TEST PERSON", "USERCOMM"), "Default Comment");
  EXPECT_EQ(errors(), (std::vector<std::string>{"Record Access Error: USER.DB"}));
  EXPECT_TRUE(activity().empty());
  EXPECT_EQ(b.db.recno(), here);
}

}  // namespace
}  // namespace tavlex::test
