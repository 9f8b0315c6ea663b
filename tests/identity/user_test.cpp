#include "identity/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board.h"
#include "identity/profile.h"
#include "netware/transports.h"

namespace tavlex::identity {
namespace {

using testing::Board;
using testing::FakeBoxes;
using testing::FakeLogon;
using testing::Row;
using testing::StopBox;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> names(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.deleted ? r.name + "*" : r.name);
  return out;
}

class SignOn : public ::testing::Test, public Board {
 protected:
  SignOn() { net.set_present(false); }

  // Signs on the name the dialog is given, with no other source answering.
  Result<std::string> sign_on(std::optional<std::string> typed) {
    logon.answer = std::move(typed);
    Sources sources{shell, ini, &logon};
    return GET_USER(env, sources, boxes);
  }

  netware::ScriptedTransport net;
  netware::Shell shell{net};
  std::string ini;
  FakeLogon logon;
  FakeBoxes boxes;
};

TEST(NetworkSource, FullNameOrLoginName) {
  struct Case {
    bool full;
    const char* full_name;
    const char* login;
    bool answers;
    const char* slot;
  };
  const Case cases[] = {
      {true, "John Smith", "jsmith", true, "JOHN SMITH"}, {true, "", "jsmith", true, "JSMITH"},  // no full name
      {true, "Temp ???? user", "jsmith", true, "JSMITH"}, {false, "John Smith", "jsmith", true, "JSMITH"},
      {true, "  padded  ", "x", true, "PADDED"},          {true, "", "", false, ""},
      {false, "John Smith", "ab????", false, "AB????"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.full_name) + "/" + c.login);
    netware::ScriptedTransport net;
    net.add_user(1, c.login, c.full_name);
    netware::Shell shell(net);
    ProgramState st;
    st.MSYSTFULL = c.full;
    std::string slot;
    EXPECT_EQ(NWARE_USER(st, shell, slot), c.answers);
    EXPECT_EQ(slot, c.slot);
  }
}

TEST_F(SignOn, DialogSignsOnWhenNoOtherSourceAnswers) {
  ASSERT_EQ(sign_on("jsmith").value_or("?"), "OK");
  EXPECT_EQ(logon.asked, 1);
  EXPECT_EQ(logon.shown, std::string(64, ' '));
  EXPECT_EQ(st.MUSERNAME, util::padr("JSMITH", 64));
  EXPECT_EQ(names(rows()), std::vector<std::string>{"JSMITH"});
  EXPECT_TRUE(boxes.stops.empty());
}

TEST_F(SignOn, NoNameIsAnInvalidLogin) {
  for (auto typed : {std::optional<std::string>{}, std::optional<std::string>{"   "}}) {
    boxes.stops.clear();
    auto r = sign_on(typed);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(boxes.stops, (std::vector<StopBox>{{"Invalid login!", "Error"}}));
  }
  EXPECT_TRUE(rows().empty());
}

TEST_F(SignOn, CancelledDialogEndsWithoutABox) {
  logon.cancel = true;
  auto r = sign_on(std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::Cancelled);
  EXPECT_TRUE(boxes.stops.empty());
  EXPECT_TRUE(rows().empty());
}

// The name typed is kept in the initialisation file (made when missing, its
// folder too) only when asked and only once it has signed on; the next start
// then needs no dialog.
TEST_F(SignOn, TypedNameIsRememberedWhenAsked) {
  ini = dir.file("cfg/tavlex/KESTRIN.INI");
  logon.keep = true;
  st.MSYSTOPEN = false;
  ASSERT_FALSE(sign_on("zoë müller").ok());
  EXPECT_FALSE(std::filesystem::exists(ini)) << "a refused name is not kept";

  st.MSYSTOPEN = true;
  boxes.stops.clear();
  ASSERT_TRUE(sign_on("zoë müller").ok());
  EXPECT_EQ(slurp(ini), "[TAVLEX]\nUserName=ZOË MÜLLER\n");
  EXPECT_EQ(names(rows()), std::vector<std::string>{"ZOË MÜLLER"});

  logon.asked = 0;
  ASSERT_TRUE(sign_on("never asked").ok());
  EXPECT_EQ(logon.asked, 0);
  EXPECT_EQ(util::trim(st.MUSERNAME), "ZOË MÜLLER");
  EXPECT_EQ(st.MUSERLOGS, 1);

  // Not ticked: the file is left as it was.
  std::filesystem::remove(ini);
  logon.keep = false;
  ASSERT_TRUE(sign_on("jdoe").ok());
  EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(SignOn, InitialisationFileNameWithoutDataPath) {
  ini = dir.file("KESTRIN.INI");
  std::ofstream(ini) << "; mine\n[TAVLEX]\nUserName=jdoe\n[Other]\nA=1\n";
  const std::string data = st.MDATAPATH;
  ASSERT_TRUE(sign_on("never").ok());
  EXPECT_EQ(logon.asked, 0);
  EXPECT_EQ(util::trim(st.MUSERNAME), "JDOE");
  EXPECT_EQ(st.MDATAPATH, data);
  EXPECT_EQ(slurp(ini), "; mine\n[TAVLEX]\nUserName=jdoe\nDataPath=\n[Other]\nA=1\n");
}

TEST_F(SignOn, InitialisationFileDataPathSwitchesTheDataDirectory) {
  Board other;
  ini = dir.file("KESTRIN.INI");
  std::ofstream(ini) << "[TAVLEX]\nDataPath= " << other.dir.str() << " \nUserName=\n";
  ASSERT_TRUE(sign_on("ann").ok());
  EXPECT_EQ(logon.asked, 1) << "an empty name still opens the dialog";
  EXPECT_EQ(st.MDATAPATH, other.dir.str());
  EXPECT_EQ(names(other.rows()), std::vector<std::string>{"ANN"});
  st.MDATAPATH = dir.str();
  EXPECT_TRUE(rows().empty());
}

TEST_F(SignOn, NameLongerThan64IsMatchedOnItsFirst64) {
  ini = dir.file("KESTRIN.INI");
  const std::string longname(70, 'q');
  std::ofstream(ini) << "[TAVLEX]\nUserName=" << longname << "\n";
  ASSERT_TRUE(sign_on(std::nullopt).ok());
  ASSERT_TRUE(sign_on(std::nullopt).ok());
  EXPECT_EQ(names(rows()), std::vector<std::string>{std::string(64, 'Q')});
  EXPECT_EQ(st.MUSERLOGS, 1);
}

TEST_F(SignOn, ClosedSystemAdmitsOnlyKnownPeople) {
  add("known");
  st.MSYSTOPEN = false;
  ASSERT_FALSE(sign_on("stranger").ok());
  EXPECT_EQ(boxes.stops, (std::vector<StopBox>{{"Tavlex is a closed system!", "Stop!"}}));
  EXPECT_EQ(names(rows()), std::vector<std::string>{"KNOWN"});
  EXPECT_FALSE(db.used()) << "tables closed";

  boxes.stops.clear();
  EXPECT_TRUE(sign_on("Known").ok());
  EXPECT_TRUE(boxes.stops.empty());
}

TEST_F(SignOn, WholeNameMustMatch) {
  add("smithson");
  ASSERT_TRUE(sign_on("smith").ok());
  EXPECT_EQ(names(rows()), (std::vector<std::string>{"SMITHSON", "SMITH"}));
}

TEST_F(SignOn, NewPersonRecordAndVariables) {
  st.MSYSTADMN = false;
  st.MSYSTALTA = true;
  clock.inner.set(util::Date::from_ymd(2026, 3, 4), 14, 7, 59);
  ASSERT_TRUE(sign_on("newbie").ok());
  EXPECT_FALSE(st.MUSERADMN);
  EXPECT_TRUE(st.MUSERALTA);
  EXPECT_EQ(st.MUSERLOGS, 0) << "the count before this sign-on";
  EXPECT_EQ(st.MUSERCOL5, 170);
  EXPECT_EQ(util::trim(st.MUSERCOMM), "Default Comment");

  store::Session s;
  ASSERT_TRUE(s.use(st.data_file("USER.DB"), "DUSER"));
  s.go_top();
  EXPECT_EQ(s.get_c("USERNAME"), util::padr("NEWBIE", 64));
  EXPECT_FALSE(s.get_l("USERADMN"));
  EXPECT_TRUE(s.get_l("USERALTA"));
  EXPECT_EQ(s.get_c("USERCODE"), std::string(20, ' '));
  EXPECT_EQ(s.get_d("USERDATE"), util::Date::from_ymd(2026, 3, 4));
  EXPECT_EQ(s.get_c("USERTIME"), "14:07");
  EXPECT_EQ(s.get_n("USERLOGS"), 1);
  EXPECT_EQ(s.get_c("USERSTAT"), "I");
  EXPECT_EQ(util::trim(s.get_c("USERHOTP")), "C:\\TEMP");
  EXPECT_EQ(util::trim(s.get_c("USERCONT")), "Default Contact");
  EXPECT_TRUE(s.get_l("USERZOOM"));
  EXPECT_EQ(s.get_n("USERBACK"), 16);
  EXPECT_EQ(s.get_n("USERCOL2"), 140);
}

TEST_F(SignOn, FreedRecordIsTakenOver) {
  add("ann");
  add("bob", [](store::Session& s) { ASSERT_TRUE(s.put_c("COMMENTS", "gone fishing").ok()); });
  free_record("bob");
  ASSERT_TRUE(sign_on("carol").ok());
  EXPECT_EQ(names(rows()), (std::vector<std::string>{"ANN", "CAROL"}));
  EXPECT_EQ(field("carol", [](store::Session& s) { return s.get_c("USERSTAT"); }), "I");
  // The absence fields are not part of a new person: the freed record keeps them.
  EXPECT_EQ(util::trim(field("carol", [](store::Session& s) { return s.get_c("COMMENTS"); })), "gone fishing");
}

TEST_F(SignOn, FreedRecordTakenWhileWaitingForItsLockIsNotOverwritten) {
  add("ann");
  free_record("ann");
  // Another workstation has the freed record locked and fills it in for
  // DAVE during our first wait for the lock.
  store::Session other;
  other.set_deleted(false);
  ASSERT_TRUE(other.use(st.data_file("USER.DB"), "DUSER"));
  ASSERT_TRUE(other.ord_list_add(st.data_file("USER.N1")).ok());
  other.go_to(1);
  ASSERT_TRUE(other.rlock());
  clock.on_sleep = [&] {
    ASSERT_TRUE(other.put_c("USERNAME", "DAVE").ok());
    ASSERT_TRUE(other.recall().ok());
    ASSERT_TRUE(other.commit().ok());
    other.unlock();
  };
  ASSERT_TRUE(sign_on("erin").ok());
  other.close_all();
  EXPECT_EQ(names(rows()), (std::vector<std::string>{"DAVE", "ERIN"}));
}

TEST_F(SignOn, FreedRecordThatStaysLockedIsADatabaseError) {
  add("ann");
  free_record("ann");
  store::Session other;
  other.set_deleted(false);
  ASSERT_TRUE(other.use(st.data_file("USER.DB"), "DUSER"));
  other.go_to(1);
  ASSERT_TRUE(other.rlock());
  ASSERT_FALSE(sign_on("erin").ok());
  other.close_all();
  EXPECT_EQ(boxes.stops, (std::vector<StopBox>{{"Database Error!", "Stop!"}}));
  EXPECT_FALSE(db.used());
  EXPECT_EQ(names(rows()), std::vector<std::string>{"*"});
}

TEST_F(SignOn, EverySignOnIsCounted) {
  for (int run = 1; run <= 3; ++run) {
    clock.inner.set(util::Date::from_ymd(2026, 5, run), 8 + run, 30);
    ASSERT_TRUE(sign_on("pat").ok());
  }
  EXPECT_EQ(st.MUSERLOGS, 2);
  EXPECT_EQ(st.MUSERDATE, util::Date::from_ymd(2026, 5, 2)) << "the previous sign-on";
  EXPECT_EQ(st.MUSERTIME, "10:30");
  EXPECT_EQ(field("pat", [](store::Session& s) { return s.get_n("USERLOGS"); }), 3);
  EXPECT_EQ(names(rows()), std::vector<std::string>{"PAT"});
}

TEST_F(SignOn, LockedRecordStillSignsOnUnrecorded) {
  add("pat");
  store::Session other;
  ASSERT_TRUE(other.use(st.data_file("USER.DB"), "DUSER"));
  other.go_to(1);
  ASSERT_TRUE(other.rlock());
  ASSERT_TRUE(sign_on("pat").ok());
  other.close_all();
  EXPECT_EQ(field("pat", [](store::Session& s) { return s.get_n("USERLOGS"); }), 0);
}

TEST_F(SignOn, EmptyFieldsLoadDefaultsAndByeUserWritesPreferencesBack) {
  add("zed", [](store::Session& s) {
    ASSERT_TRUE(s.put_n("USERSIZE", 0).ok());
    ASSERT_TRUE(s.put_c("USERFONT", " ").ok());
    ASSERT_TRUE(s.put_n("USERCOL3", 0).ok());
  });
  ASSERT_TRUE(sign_on("zed").ok());
  EXPECT_EQ(st.MUSERSIZE, 12);
  EXPECT_EQ(st.MUSERFONT, "A");
  EXPECT_EQ(st.MUSERCOL3, 120);
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERSIZE"); }), 0);

  st.MUSERSORT = 2;
  st.MUSERCOL6 = 99;
  st.MUSERCOMM = "not saved";
  st.MUSERNAME = "zed";  // compared trimmed and upper case
  ASSERT_TRUE(BYE_USER(env, boxes).ok());
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERSIZE"); }), 12);
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERSORT"); }), 2);
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERCOL6"); }), 99);
  EXPECT_EQ(util::trim(field("zed", [](store::Session& s) { return s.get_c("USERCOMM"); })), "Default Comment");
  EXPECT_FALSE(db.used());
}

TEST_F(SignOn, ByeUserLeavesAGoneRecordAlone) {
  ASSERT_TRUE(sign_on("gone").ok());
  free_record("gone");
  st.MUSERSORT = 2;
  ASSERT_TRUE(BYE_USER(env, boxes).ok());
  EXPECT_TRUE(boxes.stops.empty());
  EXPECT_EQ(names(rows()), std::vector<std::string>{"*"});
}

TEST_F(SignOn, MissingUserTableStops) {
  std::filesystem::remove(st.data_file("USER.DB"));
  ASSERT_FALSE(sign_on("x").ok());
  ASSERT_FALSE(BYE_USER(env, boxes).ok());
  EXPECT_EQ(boxes.stops,
            (std::vector<StopBox>{{"File Access Error: USER.DB", "Stop!"}, {"File Access Error: USER.DB", "Stop!"}}));
}

TEST(IdentifyCaller, SameSourcesWithoutDialogOrSideEffects) {
  test::TempDir dir;
  netware::ScriptedTransport none;
  none.set_present(false);
  netware::Shell shell(none);
  ProgramState st;
  st.MDATAPATH = "/data";
  EXPECT_EQ(identify_caller(st, shell, dir.file("KESTRIN.INI")).error().message, "Invalid login!");

  const std::string ini = dir.file("KESTRIN.INI");
  const std::string text = "[TAVLEX]\nDataPath=/elsewhere\nUserName=  " + std::string(66, 'k') + "\n";
  std::ofstream(ini) << text;
  EXPECT_EQ(identify_caller(st, shell, ini).value_or("?"), std::string(64, 'K'));
  EXPECT_EQ(st.MDATAPATH, "/data");
  EXPECT_EQ(slurp(ini), text);

  netware::ScriptedTransport net;
  net.add_user(1, "jsmith", "John Smith");
  netware::Shell present(net);
  EXPECT_EQ(identify_caller(st, present, ini).value_or("?"), "JOHN SMITH");
}

}  // namespace
}  // namespace tavlex::identity
