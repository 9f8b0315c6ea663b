/*
 * Drives sign-on end to end against a temporary board. GET_USER takes a name from the network
 * shell, the initialisation file or the log-on dialog, checks it against USER.DB, creates or
 * updates the person's record and fills st.user; BYE_USER writes preferences back at sign-off. The
 * SignOn fixture joins a Board (data directory, tables, clock and boxes) with a scripted network
 * that is absent and a fake dialog, so each test chooses which source answers. Other tests cover
 * how NWARE_USER chooses between full and login name, and how identify_caller resolves the same
 * sources without a dialog or any writes.
 */
#include "identity/user.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "admin/import.h"
#include "admin/people.h"
#include "board.h"
#include "identity/profile.h"
#include "netware/transports.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/index_check.h"
#include "store/people.h"
#include "support/board.h"
#include "support/process.h"

namespace tavlex::identity {
namespace {

using test::StopBox;
using testing::Board;
using testing::FakeLogon;
using testing::Row;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A deleted row gets a trailing "*", so a freed record with a blank name shows as "*".
std::vector<std::string> names(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.deleted ? r.name + "*" : r.name);
  return out;
}

class SignOn : public ::testing::Test, public Board {
 protected:
  // The network is absent, so only the initialisation file and the dialog can give a name.
  SignOn() { net.set_present(false); }

  // Signs on the name the dialog is given, with no other source answering.
  Result<std::string> sign_on(std::optional<std::string> typed) {
    // An empty optional means the dialog gives no name; the cancel flag is set separately on
    // logon.
    logon.answer = std::move(typed);
    Sources sources{shell, ini, &logon};
    return GET_USER(env, sources, boxes);
  }

  netware::ScriptedTransport net;
  netware::Shell shell{net};
  std::string ini;
  FakeLogon logon;
};

// MSYSTFULL picks the full name over the login name. Names are trimmed and upper-cased, an empty
// full name falls back to the login, and nothing at all means no answer.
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
    st.settings.MSYSTFULL = c.full;
    std::string slot;
    EXPECT_EQ(NWARE_USER(st, shell, slot), c.answers);
    // When the source does not answer, slot can still hold the upper-cased login, as the last case
    // shows.
    EXPECT_EQ(slot, c.slot);
  }
}

TEST_F(SignOn, DialogSignsOnWhenNoOtherSourceAnswers) {
  ASSERT_EQ(sign_on("jsmith").value_or("?"), "OK");
  EXPECT_EQ(logon.asked, 1);
  // The dialog opens pre-filled with 64 blanks, and the accepted name is upper-cased and padded to
  // 64.
  EXPECT_EQ(logon.shown, std::string(64, ' '));
  EXPECT_EQ(st.user.MUSERNAME, util::padr("JSMITH", 64));
  EXPECT_EQ(names(rows()), std::vector<std::string>{"JSMITH"});
  EXPECT_TRUE(boxes.stops.empty());
}

TEST_F(SignOn, NoNameIsAnInvalidLogin) {
  // Both a missing name and a blank one give exactly one "Invalid login!" box, so the boxes are
  // cleared before each pass.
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
  // Cancelling returns Cancelled with no box and creates no record.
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
  st.settings.MSYSTOPEN = false;
  // With the system closed and no records, the name is refused, so nothing may be written.
  ASSERT_FALSE(sign_on("zoë müller").ok());
  EXPECT_FALSE(std::filesystem::exists(ini)) << "a refused name is not kept";

  st.settings.MSYSTOPEN = true;
  boxes.stops.clear();
  ASSERT_TRUE(sign_on("zoë müller").ok());
  // Missing folders are created; the file uses LF line ends and holds the upper-cased name.
  EXPECT_EQ(slurp(ini), "[TAVLEX]\nUserName=ZOË MÜLLER\n");
  EXPECT_EQ(names(rows()), std::vector<std::string>{"ZOË MÜLLER"});

  logon.asked = 0;
  // The file now answers first, so the dialog is not asked. MUSERLOGS is 1 because the variables
  // hold the count from before this sign-on.
  ASSERT_TRUE(sign_on("never asked").ok());
  EXPECT_EQ(logon.asked, 0);
  EXPECT_EQ(util::trim(st.user.MUSERNAME), "ZOË MÜLLER");
  EXPECT_EQ(st.user.MUSERLOGS, 1);

  // Not ticked: the file is left as it was.
  std::filesystem::remove(ini);
  logon.keep = false;
  ASSERT_TRUE(sign_on("jdoe").ok());
  EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(SignOn, InitialisationFileNameWithoutDataPath) {
  ini = dir.file("KESTRIN.INI");
  // An existing file with another section and a comment; only the TAVLEX section may gain a line.
  std::ofstream(ini) << "; mine\n[TAVLEX]\nUserName=jdoe\n[Other]\nA=1\n";
  const std::string data = st.MDATAPATH;
  ASSERT_TRUE(sign_on("never").ok());
  EXPECT_EQ(logon.asked, 0);
  EXPECT_EQ(util::trim(st.user.MUSERNAME), "JDOE");
  EXPECT_EQ(st.MDATAPATH, data);
  // An empty DataPath key is added right after UserName, leaves MDATAPATH unchanged, and every
  // other line is kept.
  EXPECT_EQ(slurp(ini), "; mine\n[TAVLEX]\nUserName=jdoe\nDataPath=\n[Other]\nA=1\n");
}

// Control characters never reach a name: a NUL in the initialisation file
// ends the value; the others (from the file or the log-on dialog) become blanks.
TEST_F(SignOn, NamesAreCleanedOfControlCharacters) {
  ini = dir.file("KESTRIN.INI");
  // Binary write with an explicit length so the NUL and what follows reach the file; the reader
  // stops the value at the NUL.
  static const char kNul[] = "[TAVLEX]\nUserName=jdoe\0EVIL\x1B[2J\n";
  std::ofstream(ini, std::ios::binary) << std::string(kNul, sizeof kNul - 1);
  ASSERT_TRUE(sign_on(std::nullopt).ok());
  EXPECT_EQ(st.user.MUSERNAME, util::padr("JDOE", 64));
  std::ofstream(ini, std::ios::binary) << "[TAVLEX]\nUserName=\x1B[2Jann\tlee\n";
  ASSERT_TRUE(sign_on(std::nullopt).ok());
  // The leading escape becomes a blank and is trimmed away, the tab becomes a blank, and the
  // printable "[2J" stays.
  EXPECT_EQ(st.user.MUSERNAME, util::padr("[2JANN LEE", 64));
  std::filesystem::remove(ini);
  // The carriage return becomes an inner blank, and the trailing bell becomes a blank that is
  // trimmed.
  ASSERT_TRUE(sign_on(std::string("bo\rb\x07")).ok());
  EXPECT_EQ(st.user.MUSERNAME, util::padr("BO B", 64));
  // A name of nothing but control characters is no name.
  EXPECT_FALSE(sign_on(std::string("\x1B\x07")).ok());
  // The name made only of control characters left no record.
  EXPECT_EQ(names(rows()), (std::vector<std::string>{"JDOE", "[2JANN LEE", "BO B"}));
}

TEST_F(SignOn, InitialisationFileDataPathSwitchesTheDataDirectory) {
  Board other;
  ini = dir.file("KESTRIN.INI");
  // The blanks around the path are trimmed. The empty UserName sends the sign-on on to the dialog.
  std::ofstream(ini) << "[TAVLEX]\nDataPath= " << other.dir.str() << " \nUserName=\n";
  ASSERT_TRUE(sign_on("ann").ok());
  EXPECT_EQ(logon.asked, 1) << "an empty name still opens the dialog";
  EXPECT_EQ(st.MDATAPATH, other.dir.str());
  EXPECT_EQ(names(other.rows()), std::vector<std::string>{"ANN"});
  // Pointing back at the fixture's own board shows that nothing was written there.
  st.MDATAPATH = dir.str();
  EXPECT_TRUE(rows().empty());
}

TEST_F(SignOn, NameLongerThan64IsMatchedOnItsFirst64) {
  ini = dir.file("KESTRIN.INI");
  // 70 characters are cut to 64, so both sign-ons match the same record: one row, and the second
  // sees a count of 1.
  const std::string longname(70, 'q');
  std::ofstream(ini) << "[TAVLEX]\nUserName=" << longname << "\n";
  ASSERT_TRUE(sign_on(std::nullopt).ok());
  ASSERT_TRUE(sign_on(std::nullopt).ok());
  EXPECT_EQ(names(rows()), std::vector<std::string>{std::string(64, 'Q')});
  EXPECT_EQ(st.user.MUSERLOGS, 1);
}

TEST_F(SignOn, ClosedSystemAdmitsOnlyKnownPeople) {
  add("known");
  st.settings.MSYSTOPEN = false;
  ASSERT_FALSE(sign_on("stranger").ok());
  EXPECT_EQ(boxes.stops, (std::vector<StopBox>{{"Tavlex is a closed system!", "Stop!"}}));
  EXPECT_EQ(names(rows()), std::vector<std::string>{"KNOWN"});
  // A refused sign-on closes the tables it opened.
  EXPECT_FALSE(db.used()) << "tables closed";

  boxes.stops.clear();
  // Matching ignores case, so "Known" finds KNOWN.
  EXPECT_TRUE(sign_on("Known").ok());
  EXPECT_TRUE(boxes.stops.empty());
}

TEST_F(SignOn, WholeNameMustMatch) {
  add("smithson");
  ASSERT_TRUE(sign_on("smith").ok());
  // A prefix is not a match: SMITH becomes a new record after SMITHSON.
  EXPECT_EQ(names(rows()), (std::vector<std::string>{"SMITHSON", "SMITH"}));
}

TEST_F(SignOn, NewPersonRecordAndVariables) {
  st.settings.MSYSTADMN = false;
  st.settings.MSYSTALTA = true;
  // Seconds are dropped: 14:07:59 is stored as "14:07".
  clock.inner.set(util::Date::from_ymd(2026, 3, 4), 14, 7, 59);
  ASSERT_TRUE(sign_on("newbie").ok());
  EXPECT_FALSE(st.user.MUSERADMN);
  EXPECT_TRUE(st.user.MUSERALTA);
  // The variables show the record as it was before this sign-on (0), while the stored record
  // already counts it (1).
  EXPECT_EQ(st.user.MUSERLOGS, 0) << "the count before this sign-on";
  EXPECT_EQ(st.user.MUSERCOL5, 170);
  EXPECT_EQ(util::trim(st.user.MUSERCOMM), "Default Comment");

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

TEST_F(SignOn, TheFirstPersonOnANewBoardIsItsAdministratorAndNobodyElse) {
  create_syst_table();
  // Both settings are off, so the administrator flags can only come from this being the first
  // person.
  st.settings.MSYSTADMN = st.settings.MSYSTALTA = false;  // as a new installation holds them
  // A freed record of someone deleted long ago does not make the board less empty.
  add("gone");
  free_record("gone");
  ASSERT_TRUE(sign_on("first").ok());
  EXPECT_TRUE(st.user.MUSERADMN);
  EXPECT_TRUE(st.user.MUSERALTA);
  // field reads one person's record through the given callback; the new record carries both flags
  // too.
  EXPECT_TRUE(field("first", [](store::Session& s) { return s.get_l("USERADMN") && s.get_l("USERALTA"); }));
  ASSERT_TRUE(sign_on("second").ok());
  // The second person gets neither flag, because the board already has a live person.
  EXPECT_FALSE(st.user.MUSERADMN);
  EXPECT_FALSE(st.user.MUSERALTA);
  EXPECT_FALSE(field("second", [](store::Session& s) { return s.get_l("USERADMN") || s.get_l("USERALTA"); }));
  // The first person signing on again stays as they are.
  ASSERT_TRUE(sign_on("first").ok());
  EXPECT_TRUE(st.user.MUSERADMN);
}

TEST_F(SignOn, NewRecordsAreTheSameWhicheverWayTheyAreMade) {
  create_syst_table();
  // ann makes the board not new, so no path grants administrator rights.
  add("ann");  // the board is not new
  add("old", [](store::Session& s) {
    ASSERT_TRUE(s.put_c("USERSTAT", "O").ok());
    ASSERT_TRUE(s.put_c("COMMENTS", "gone fishing").ok());
    ASSERT_TRUE(s.put_n("TIMELEFT", 100).ok());
    ASSERT_TRUE(s.put_d("DATEBACK", util::Date::from_ymd(2026, 1, 2)).ok());
  });
  free_record("old");
  // Fields left over from old (status O, comment, time and date) must not survive into the record
  // that signing on takes over.
  clock.inner.set(util::Date::from_ymd(2031, 2, 3), 10, 0);
  ASSERT_TRUE(sign_on("signed").ok());  // takes the freed record
  ASSERT_TRUE(store::open_people(env).ok());
  ASSERT_EQ(admin::add_person(env, {store::person_key("added"), std::string(20, ' '), false, false}, true),
            admin::AddResult::Added);
  // The add path leaves tables open; closing them gives import_names a clean start.
  db.close_all();
  std::ofstream(dir.file("NAMES.TXT")) << "imported\n";
  ASSERT_TRUE(admin::import_names(env, dir.file("NAMES.TXT"), false, false, 1).ok());

  // Every field alike but the name and the sign-on's date, time and count.
  const auto record = [&](const char* name) {
    return field(name, [](store::Session& s) {
      std::string r;
      for (int f = 1; f <= s.field_count(); ++f) {
        const std::string n = s.field_def(f).name;
        // Builds name=value| for every field except those that differ by design, so any other
        // difference shows in the comparison.
        if (n != "USERNAME" && n != "USERDATE" && n != "USERTIME" && n != "USERLOGS") r += n + "=" + s.get_c(n) + "|";
      }
      return r;
    });
  };
  const std::string signed_on = record("signed");
  EXPECT_EQ(record("added"), signed_on);
  EXPECT_EQ(record("imported"), signed_on);
  // The padded text form of the numeric fields shows they were reset to zero, not carried over
  // from old.
  EXPECT_NE(signed_on.find("TIMELEFT=  0|"), std::string::npos) << signed_on;
  EXPECT_NE(signed_on.find("TIMEBACK=  0|"), std::string::npos) << signed_on;
  EXPECT_NE(signed_on.find("USERSTAT=I|"), std::string::npos) << signed_on;
}

// A person index damaged beyond its length (a header or a page of its tree
// overwritten) is rebuilt by the start-up check when no other workstation has
// USER.DB open, and the board then starts; while one has, the sign-on says
// which index is damaged and what repairs it.
TEST_F(SignOn, ADamagedPersonIndexIsRebuiltAtStartUpAndTheBoardStarts) {
  add("ann");
  add("bob");
  const struct {
    const char* file;
    // Each case overwrites 1024 bytes with a fixed byte, inside a file already at least 2048 bytes
    // long.
    std::streamoff at;  // 0: the header; 1024: the first page of the tree
  } cases[] = {
      {store::kUserN1File, 0}, {store::kUserN1File, 1024}, {store::kUserN2File, 0}, {store::kUserN2File, 1024}};
  const auto damage = [&](const char* file, std::streamoff at) {
    std::fstream f(dir.file(file), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(at);
    f.write(std::string(1024, '\x5A').data(), 1024);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.at));
    damage(c.file, c.at);
    ASSERT_GE(std::filesystem::file_size(dir.file(c.file)), 2048u);
    // NTX_CHEK reports damage; its first message must name the damaged index file.
    const std::vector<std::string> told = store::NTX_CHEK(env);
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told[0].find(c.file), std::string::npos) << told[0];
    boxes.stops.clear();
    ASSERT_TRUE(sign_on("bob").ok()) << (boxes.stops.empty() ? "" : boxes.stops[0].text);
    EXPECT_EQ(names(rows()), (std::vector<std::string>{"ANN", "BOB"}));
    // After the sign-on, both indexes agree with the table again.
    EXPECT_TRUE(store::test_support::index_matches_table(dir.file(store::kUserFile), dir.file(store::kUserN1File)));
    EXPECT_TRUE(store::test_support::index_matches_table(dir.file(store::kUserFile), dir.file(store::kUserN2File)));
  }
  // Another workstation has USER.DB open: nothing can be rebuilt now.
  store::Session other;
  // Another session holding USER.DB open prevents the rebuild.
  ASSERT_TRUE(other.use(dir.file(store::kUserFile), "OTHER"));
  damage(store::kUserN1File, 0);
  (void)store::NTX_CHEK(env);
  boxes.stops.clear();
  ASSERT_FALSE(sign_on("bob").ok());
  ASSERT_EQ(boxes.stops.size(), 1u);
  EXPECT_EQ(boxes.stops[0].text.rfind("File Access Error: USER.DB", 0), 0u) << boxes.stops[0].text;
  // The box starts with the access error for USER.DB and names the damaged index and the reindex
  // remedy.
  EXPECT_NE(boxes.stops[0].text.find("index USER.N1 damaged: run reindex"), std::string::npos) << boxes.stops[0].text;
}

// A person who can only read the data directory signs on to look: with
// their record when they have one, without one when not; nothing is written
// and the board knows it can only be read.
TEST_F(SignOn, ABoardThatCanOnlyBeReadIsSignedOnToWithoutChangingAnything) {
  add("known", [](store::Session& s) { ASSERT_TRUE(s.put_l("USERADMN", true).ok()); });
  test::make_read_only(dir.str());
  const auto reader = [&] {
    // Runs in the child process that EXPECT_EXIT creates, so dropping privileges does not affect
    // the rest of the tests; exit code 3 marks a child that could not drop them.
    if (!test::become_unprivileged()) _exit(3);
    EXPECT_TRUE(sign_on("known").ok());
    EXPECT_TRUE(st.read_only);
    EXPECT_TRUE(st.user.MUSERADMN);
    // A board that can only be read is signed on without waiting for any record lock.
    EXPECT_EQ(clock.inner.slept_ms(), 0) << "no lock was waited for";
    EXPECT_TRUE(sign_on("stranger").ok());
    // A stranger signs on without a record, so gets no administrator rights.
    EXPECT_FALSE(st.user.MUSERADMN);
    EXPECT_FALSE(st.user.MUSERALTA);
    EXPECT_TRUE(BYE_USER(env, boxes).ok());
    EXPECT_TRUE(boxes.stops.empty());
    EXPECT_EQ(names(rows()), std::vector<std::string>{"KNOWN"});
    // The count is still 0: neither sign-on nor sign-off wrote anything.
    EXPECT_EQ(field("known", [](store::Session& s) { return s.get_n("USERLOGS"); }), 0);
    // Failures inside the child reach the parent only through this exit code.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  };
  EXPECT_EXIT(reader(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SignOn, FreedRecordIsTakenOver) {
  add("ann");
  add("bob", [](store::Session& s) { ASSERT_TRUE(s.put_c("COMMENTS", "gone fishing").ok()); });
  free_record("bob");
  ASSERT_TRUE(sign_on("carol").ok());
  EXPECT_EQ(names(rows()), (std::vector<std::string>{"ANN", "CAROL"}));
  // The taken record is set back to the new-person status "I".
  EXPECT_EQ(field("carol", [](store::Session& s) { return s.get_c("USERSTAT"); }), "I");
  // A new person starts in, whatever the freed record held.
  EXPECT_EQ(util::trim(field("carol", [](store::Session& s) { return s.get_c("COMMENTS"); })), "");
}

TEST_F(SignOn, FreedRecordTakenWhileWaitingForItsLockIsNotOverwritten) {
  add("ann");
  free_record("ann");
  // Another workstation has the freed record locked and fills it in for
  // DAVE during our first wait for the lock.
  store::Session other;
  // set_deleted(false) is set on this session before it opens the table, for it to work on the
  // freed record.
  other.set_deleted(false);
  ASSERT_TRUE(other.use(st.data_file("USER.DB"), "DUSER"));
  ASSERT_TRUE(other.ord_list_add(st.data_file("USER.N1")).ok());
  other.go_to(1);
  ASSERT_TRUE(other.rlock());
  // on_sleep runs during our first wait for the lock: the other session fills the record for DAVE
  // and releases it, and the sign-on must then notice and use another record.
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
  // A lock that never frees gives a Database Error box and closed tables, and the freed record
  // stays untouched as "*".
  EXPECT_EQ(boxes.stops, (std::vector<StopBox>{{"Database Error!", "Stop!"}}));
  EXPECT_FALSE(db.used());
  EXPECT_EQ(names(rows()), std::vector<std::string>{"*"});
}

TEST_F(SignOn, EverySignOnIsCounted) {
  for (int run = 1; run <= 3; ++run) {
    // Each run is one day later and one hour later: 09:30, 10:30, 11:30.
    clock.inner.set(util::Date::from_ymd(2026, 5, run), 8 + run, 30);
    ASSERT_TRUE(sign_on("pat").ok());
  }
  // After the third run the variables show the second one: count 2, 2 May, and 10:30 (8 + 2).
  EXPECT_EQ(st.user.MUSERLOGS, 2);
  EXPECT_EQ(st.user.MUSERDATE, util::Date::from_ymd(2026, 5, 2)) << "the previous sign-on";
  EXPECT_EQ(st.user.MUSERTIME, "10:30");
  EXPECT_EQ(field("pat", [](store::Session& s) { return s.get_n("USERLOGS"); }), 3);
  EXPECT_EQ(names(rows()), std::vector<std::string>{"PAT"});
}

TEST_F(SignOn, LockedRecordStillSignsOnUnrecorded) {
  add("pat");
  store::Session other;
  ASSERT_TRUE(other.use(st.data_file("USER.DB"), "DUSER"));
  other.go_to(1);
  ASSERT_TRUE(other.rlock());
  // Sign-on still succeeds when the record is locked elsewhere, but the sign-on is not recorded,
  // so USERLOGS stays 0.
  ASSERT_TRUE(sign_on("pat").ok());
  other.close_all();
  EXPECT_EQ(field("pat", [](store::Session& s) { return s.get_n("USERLOGS"); }), 0);
}

// A full disk when the sign-on is recorded: the person is signed on, the
// record keeps its count and date, and the error log says why.
TEST_F(SignOn, ASignOnThatCannotBeRecordedIsLoggedAndNotCounted) {
  ASSERT_TRUE(store::create_missing_tables(env).ok());
  add("pat");
  // Plans the first write to fail with ENOSPC; the plan is cleared right after, so the checks
  // below read normally.
  store::set_fault(store::FaultPlan{store::FaultOp::Write, 1, ENOSPC});
  const Result<std::string> signed_on = sign_on("pat");
  store::set_fault(std::nullopt);
  EXPECT_EQ(signed_on.value_or("?"), "OK");
  EXPECT_EQ(st.user.MUSERNAME, util::padr("PAT", 64));
  EXPECT_TRUE(boxes.stops.empty());
  EXPECT_EQ(field("pat", [](store::Session& s) { return s.get_n("USERLOGS"); }), 0);
  // The date field is still empty, showing the record was not updated at all.
  EXPECT_TRUE(field("pat", [](store::Session& s) { return s.get_d("USERDATE"); }).empty());
  EXPECT_EQ(test::each_record(st.data_file(store::kErrsFile), "ERRSNAME"),
            std::vector<std::string>{"File Access Error: USER.DB"});
  EXPECT_FALSE(db.used());
}

// A full disk at sign-off: the preferences stay as they were on the record,
// the failure is returned and logged, and no box holds up the closing program.
TEST_F(SignOn, ASignOffThatCannotWriteThePreferencesIsLoggedAndFails) {
  ASSERT_TRUE(store::create_missing_tables(env).ok());
  ASSERT_TRUE(sign_on("zed").ok());
  const double sort = field("zed", [](store::Session& s) { return s.get_n("USERSORT"); });
  // Picks a value different from the stored one, so an unchanged record proves the write never
  // happened.
  st.user.MUSERSORT = sort == 2 ? 1 : 2;
  store::set_fault(store::FaultPlan{store::FaultOp::Write, 1, ENOSPC});
  const Status bye = BYE_USER(env, boxes);
  store::set_fault(std::nullopt);
  ASSERT_FALSE(bye.ok());
  // The ENOSPC failure comes back as an error whose message contains "disk full".
  EXPECT_NE(bye.error().message.find("disk full"), std::string::npos) << bye.error().message;
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERSORT"); }), sort);
  EXPECT_EQ(test::each_record(st.data_file(store::kErrsFile), "ERRSNAME"),
            std::vector<std::string>{"File Access Error: USER.DB"});
  EXPECT_TRUE(boxes.stops.empty());
  EXPECT_FALSE(db.used());
}

TEST_F(SignOn, EmptyFieldsLoadDefaultsAndByeUserWritesPreferencesBack) {
  add("zed", [](store::Session& s) {
    ASSERT_TRUE(s.put_n("USERSIZE", 0).ok());
    ASSERT_TRUE(s.put_c("USERFONT", " ").ok());
    ASSERT_TRUE(s.put_n("USERCOL3", 0).ok());
  });
  ASSERT_TRUE(sign_on("zed").ok());
  // A zero or blank field loads a default into the variables: size 12, font A, colour 120.
  EXPECT_EQ(st.user.MUSERSIZE, 12);
  EXPECT_EQ(st.user.MUSERFONT, "A");
  EXPECT_EQ(st.user.MUSERCOL3, 120);
  // Loading the defaults does not write them to the record.
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERSIZE"); }), 0);

  st.user.MUSERSORT = 2;
  st.user.MUSERCOL6 = 99;
  st.user.MUSERCOMM = "not saved";
  // A lowercase, unpadded name still finds ZED at sign-off.
  st.user.MUSERNAME = "zed";  // compared trimmed and upper case
  ASSERT_TRUE(BYE_USER(env, boxes).ok());
  // Sign-off writes the preferences back, including the defaulted size, but not the comment.
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERSIZE"); }), 12);
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERSORT"); }), 2);
  EXPECT_EQ(field("zed", [](store::Session& s) { return s.get_n("USERCOL6"); }), 99);
  EXPECT_EQ(util::trim(field("zed", [](store::Session& s) { return s.get_c("USERCOMM"); })), "Default Comment");
  EXPECT_FALSE(db.used());
}

TEST_F(SignOn, ByeUserLeavesAGoneRecordAlone) {
  ASSERT_TRUE(sign_on("gone").ok());
  // Freeing the record after sign-on: sign-off must neither fail nor bring the record back.
  free_record("gone");
  st.user.MUSERSORT = 2;
  ASSERT_TRUE(BYE_USER(env, boxes).ok());
  EXPECT_TRUE(boxes.stops.empty());
  EXPECT_EQ(names(rows()), std::vector<std::string>{"*"});
}

TEST_F(SignOn, MissingUserTableStops) {
  std::filesystem::remove(st.data_file("USER.DB"));
  ASSERT_FALSE(sign_on("x").ok());
  ASSERT_FALSE(BYE_USER(env, boxes).ok());
  ASSERT_EQ(boxes.stops.size(), 2u);
  for (const StopBox& box : boxes.stops) {
    EXPECT_EQ(box.title, "Stop!");
    // Both calls show the same box, with the file name followed by the missing path.
    EXPECT_EQ(box.text, "File Access Error: USER.DB\n\nno such file: " + st.data_file("USER.DB"));
  }
}

TEST(IdentifyCaller, SameSourcesWithoutDialogOrSideEffects) {
  test::TempDir dir;
  netware::ScriptedTransport none;
  none.set_present(false);
  netware::Shell shell(none);
  ProgramState st;
  st.MDATAPATH = "/data";
  // With no network and no file, the result is the same "Invalid login!" error, but no dialog is
  // shown.
  EXPECT_EQ(identify_caller(st, shell, dir.file("KESTRIN.INI")).error().message, "Invalid login!");

  const std::string ini = dir.file("KESTRIN.INI");
  const std::string text = "[TAVLEX]\nDataPath=/elsewhere\nUserName=  " + std::string(66, 'k') + "\n";
  std::ofstream(ini) << text;
  // The leading blanks are trimmed, then 66 k become 64 upper-case K.
  EXPECT_EQ(identify_caller(st, shell, ini).value_or("?"), std::string(64, 'K'));
  EXPECT_EQ(st.MDATAPATH, "/data");
  // The file's DataPath is not applied, and the file is not rewritten.
  EXPECT_EQ(slurp(ini), text);

  netware::ScriptedTransport net;
  net.add_user(1, "jsmith", "John Smith");
  netware::Shell present(net);
  // A present network is preferred over the file's name.
  EXPECT_EQ(identify_caller(st, present, ini).value_or("?"), "JOHN SMITH");
}

}  // namespace
}  // namespace tavlex::identity
