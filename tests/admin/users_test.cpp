/*
 * Tests person administration through UserAdmin. ADMN_USER opens the list dialog, and inside it a
 * FakeUserPorts script calls USER_EDIT to add or change, USER_DELE to delete and USER_PRIN to
 * print. Within that list, select() sets the current person and rows() and current() report what
 * the list holds. Answers to the edit dialog come from ports.edits, and yes/no answers from
 * FakeMessageBoxes. Results are read back through people(), record_count() and the log tables,
 * covering duplicate names, reuse of freed records, locks and deletions by other sessions, write
 * failures and the rights check.
 */
#include "admin/users.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "admin/people.h"
#include "store/file.h"
#include "store/logs.h"
#include "store/people.h"
#include "user_fakes.h"

namespace tavlex::admin {
namespace {

using testing::FakeUserPorts;
using testing::people;
using testing::record_count;

class Users : public ::testing::Test {
 protected:
  void SetUp() override {
    b.st.user.MUSERADMN = true;
    b.open_users();
    // The three persons become records 1 to 3, which is also their name order, so select(1),
    // select(2) and select(3) mean ADAMS, JONES and SMITH.
    for (const char* n : {"ADAMS", "JONES", "SMITH"}) b.add_person(n);
    b.db.close_all();
  }

  // Opens the list and runs `script` inside it.
  void in_list(std::function<void(UserAdmin&)> script) {
    ports.in_list = std::move(script);
    ASSERT_TRUE(admin.ADMN_USER().ok());
    // However the script ends, the list leaves the board's work area closed.
    EXPECT_FALSE(b.db.used());
  }

  std::vector<std::string> log(const char* file, const char* field) {
    store::Session s;
    std::vector<std::string> out;
    // Reads one field from every record of a log table in record order.
    if (!s.use(b.path(file), "L")) return {"cannot open"};
    for (s.go_top(); !s.eof(); s.skip(1)) out.push_back(s.get_c(field));
    return out;
  }

  test::Board b;
  test::FakeMessageBoxes boxes;
  FakeUserPorts ports;
  UserAdmin admin{b.env, boxes, ports};
};

TEST_F(Users, AddingWritesTheNewPersonAndTheListShowsIt) {
  // Blanks around the name and code are dropped and both are upper-cased, giving "JOHN SMITH" and
  // "SECRET".
  ports.edits.push_back(UserValues{"  john smith ", " secret ", true, false});
  std::vector<UserRow> rows;
  in_list([&](UserAdmin& a) {
    EXPECT_TRUE(a.USER_EDIT(true).ok());
    rows = a.rows();
  });
  // A new person starts from the installation's default rights.
  ASSERT_EQ(ports.shown.size(), 1u);
  EXPECT_EQ(ports.shown[0].name, std::string(64, ' '));
  EXPECT_EQ(ports.shown[0].admin, b.st.settings.MSYSTADMN);

  ASSERT_EQ(rows.size(), 4u);
  // "JOHN SMITH" sorts between ADAMS and JONES, because H comes before N, so it is row 1.
  const UserRow& r = rows[1];
  EXPECT_EQ(r.name, util::padr("JOHN SMITH", 64));
  EXPECT_EQ(r.admin, "Yes");
  EXPECT_EQ(r.alta, "No ");
  // A new person has never checked in, so the last date shows as 01/01/80 and the total as a
  // six-wide zero.
  EXPECT_EQ(r.last_date, "01/01/80");
  EXPECT_EQ(r.total, "     0");

  b.open_users();
  ASSERT_TRUE(b.db.seek("JOHN SMITH"));
  EXPECT_EQ(b.db.get_c("USERCODE"), util::padr("SECRET", 20));
  EXPECT_EQ(b.db.get_c("USERSTAT"), "I");
  EXPECT_EQ(b.db.get_d("USERDATE"), util::Date::from_ymd(1980, 1, 1));
  EXPECT_EQ(b.db.get_c("USERTIME"), "00:00");
  EXPECT_EQ(b.db.get_c("USERHOTP"), util::padr("C:\\TEMP", b.db.get_c("USERHOTP").size()));
  EXPECT_EQ(b.db.get_n("USERCOL5"), 170);
  b.db.close_all();
  // The entry holds the padded name, cut to the entry's width.
  EXPECT_EQ(log(store::kActyFile, "ACTYNAME"), std::vector<std::string>{util::padr("Added User JOHN SMITH", 50)});
}

TEST_F(Users, NamesDifferingOnlyInCaseOrBlanksAreDuplicates) {
  // Each spelling of JONES is refused with a stop box. The Add dialog is then shown again with the
  // typed values, and the empty edits queue cancels it, which makes two dialogs per pass.
  for (const char* name : {"jones", "  Jones  ", "JONES"}) {
    ports.edits.push_back(UserValues{name, "X1", true, false});
    ports.shown.clear();
    boxes.shown.clear();
    in_list([](UserAdmin& a) { EXPECT_EQ(a.USER_EDIT(true).error().message, "Duplicate Entry!"); });
    ASSERT_EQ(boxes.shown.size(), 1u) << name;
    EXPECT_EQ(boxes.shown[0].text, "Duplicate Entry!");
    EXPECT_EQ(boxes.shown[0].title, "Stop!");
    // The Add dialog comes back with what was typed (then it is cancelled).
    ASSERT_EQ(ports.shown.size(), 2u);
    EXPECT_EQ(ports.shown[1].name, name);
    EXPECT_EQ(ports.shown[1].code, "X1");
    EXPECT_TRUE(ports.shown[1].admin);
  }
  EXPECT_EQ(record_count(b), 3u);

  // Corrected in the dialog that came back: added.
  ports.edits = {UserValues{"jones", "", false, false}, UserValues{"jonas", "", false, false}};
  in_list([](UserAdmin& a) { EXPECT_TRUE(a.USER_EDIT(true).ok()); });
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "JONAS", "JONES", "SMITH"}));
}

// Deleting the signed-on person is asked with a warning that says so.
TEST_F(Users, DeletingOneselfWarns) {
  // The signed-on name is padded to 64 characters, the same width as stored names.
  b.st.user.MUSERNAME = util::padr("JONES", 64);
  // Both questions are answered no. Deleting another person gets a plain yes/no box, and deleting
  // oneself gets a warning box.
  boxes.answers = {false, false};
  in_list([&](UserAdmin& a) {
    a.select(1);                       // ADAMS
    EXPECT_FALSE(a.USER_DELE().ok());  // not confirmed
    a.select(2);                       // JONES: the signed-on person
    EXPECT_FALSE(a.USER_DELE().ok());
  });
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].kind, "yesno");
  EXPECT_EQ(boxes.shown[1].kind, "warn");
  EXPECT_EQ(boxes.shown[1].title, "Confirm");
  EXPECT_EQ(boxes.shown[1].text.rfind("Delete user JONES?\n\nJONES is the person signed on at this workstation", 0),
            0u);
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "JONES", "SMITH"}));
}

TEST_F(Users, BlankNameOrCancelStoresNothing) {
  // An all-blank name is treated like a cancel: no record, no box and no log entry.
  ports.edits.push_back(UserValues{"   ", "X", true, true});
  ports.edits.push_back(std::nullopt);
  in_list([](UserAdmin& a) {
    EXPECT_TRUE(a.USER_EDIT(true).ok());
    EXPECT_TRUE(a.USER_EDIT(true).ok());
  });
  EXPECT_EQ(record_count(b), 3u);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(log(store::kActyFile, "ACTYNAME").empty());
}

TEST_F(Users, NamesAndCodesAreStoredWithoutControlCharacters) {
  // Each control character becomes a blank: the newline and escape give the two blanks in "EVE
  // [2JMALLORY", and the tab gives "PI N". The second answer is only control characters, so its
  // name comes out empty and nothing is stored.
  ports.edits.push_back(UserValues{"eve\n\x1B[2Jmallory", "pi\tn\x07", false, false});
  ports.edits.push_back(UserValues{"\r\n\x1B", "X", true, true});  // nothing but control characters: no name
  in_list([](UserAdmin& a) {
    EXPECT_TRUE(a.USER_EDIT(true).ok());
    EXPECT_TRUE(a.USER_EDIT(true).ok());
  });
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "EVE  [2JMALLORY", "JONES", "SMITH"}));
  b.open_users();
  ASSERT_TRUE(b.db.seek(store::person_key("EVE  [2JMALLORY")));
  EXPECT_EQ(b.db.get_c("USERCODE"), util::padr("PI N", 20));
  b.db.close_all();
}

TEST_F(Users, DeletingFreesTheRecordAndTheNextAdditionReusesIt) {
  // JONES in record 2 is deleted and the cursor moves to SMITH. BAKER then reuses record 2, so the
  // count stays 3.
  boxes.answers = {true};
  ports.edits.push_back(UserValues{"BAKER", "", false, false});
  in_list([&](UserAdmin& a) {
    a.select(2);  // JONES
    EXPECT_TRUE(a.USER_DELE().ok());
    EXPECT_EQ(a.current(), 3u);  // on SMITH, the next in name order
    EXPECT_TRUE(a.USER_EDIT(true).ok());
  });
  EXPECT_EQ(boxes.shown[0].text, "Delete user JONES?");
  EXPECT_EQ(boxes.shown[0].title, "Confirm");
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "BAKER", "SMITH"}));
  EXPECT_EQ(record_count(b), 3u);
  b.open_users();
  ASSERT_TRUE(b.db.seek("BAKER"));
  EXPECT_EQ(b.db.recno(), 2u);
  b.db.close_all();
  const auto acty = log(store::kActyFile, "ACTYNAME");
  ASSERT_EQ(acty.size(), 2u);
  EXPECT_EQ(acty[0], util::padr("Deleted User JONES", 50));
}

TEST_F(Users, DeletingTheLastInNameOrderGoesToTheFirstRowAndNoKeepsThePerson) {
  // The first no gives Cancelled and leaves SMITH current. After the yes, nothing follows SMITH in
  // name order, so the cursor wraps to ADAMS.
  boxes.answers = {false, true};
  in_list([&](UserAdmin& a) {
    a.select(3);  // SMITH
    EXPECT_EQ(a.USER_DELE().error().code, ErrorCode::Cancelled);
    EXPECT_EQ(a.current(), 3u);
    EXPECT_TRUE(a.USER_DELE().ok());
    EXPECT_EQ(a.current(), 1u);  // ADAMS
  });
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "JONES"}));
}

TEST_F(Users, RenamingToAnExistingNameIsStoredAndLogged) {
  // Unlike an addition, a rename to an existing name raises no box. The table then holds two
  // ADAMS.
  ports.edits.push_back(UserValues{"adams", "c", false, true});
  in_list([&](UserAdmin& a) {
    a.select(3);
    EXPECT_TRUE(a.USER_EDIT(false).ok());
  });
  EXPECT_EQ(ports.shown[0].name, util::padr("SMITH", 64));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "ADAMS", "JONES"}));
  EXPECT_EQ(log(store::kActyFile, "ACTYNAME"), std::vector<std::string>{util::padr("Edited User ADAMS", 50)});
}

TEST_F(Users, ARecordLockedElsewhereIsNotChangedAndTheErrorIsLogged) {
  store::Session other;
  ASSERT_TRUE(other.use(b.path(store::kUserFile), "O"));
  // Another session holds SMITH's record lock, so the edit gets Locked and an error entry padded
  // to 50 characters.
  other.go_to(3);
  ASSERT_TRUE(other.rlock());
  ports.edits.push_back(UserValues{"SMYTHE", "", false, false});
  in_list([&](UserAdmin& a) {
    a.select(3);
    EXPECT_EQ(a.USER_EDIT(false).error().code, ErrorCode::Locked);
  });
  other.unlock();
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "JONES", "SMITH"}));
  EXPECT_EQ(log(store::kErrsFile, "ERRSNAME"), std::vector<std::string>{util::padr("File Access Error: USER.DB", 50)});
}

TEST_F(Users, APersonDeletedElsewhereWhileBeingEditedStaysDeleted) {
  ports.edits.push_back(UserValues{"SMYTHE", "", false, false});
  in_list([&](UserAdmin& a) {
    a.select(3);
    // The other administrator blanks the name and deletes the record while both indexes are open,
    // so the list's current person vanishes before the edit is saved.
    store::Session other;  // another administrator deletes SMITH meanwhile
    ASSERT_TRUE(other.use(b.path(store::kUserFile), "O"));
    ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN1File)).ok());
    ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN2File)).ok());
    other.go_to(3);
    ASSERT_TRUE(other.rlock());
    ASSERT_TRUE(other.put_c("USERNAME", "").ok());
    ASSERT_TRUE(other.delete_record().ok());
    other.close();
    EXPECT_FALSE(a.USER_EDIT(false).ok());
  });
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "JONES"}));
  EXPECT_EQ(log(store::kErrsFile, "ERRSNAME"), std::vector<std::string>{util::padr("File Access Error: USER.DB", 50)});
  // The freed record is still free for the next person.
  ports.edits.push_back(UserValues{"BAKER", "", false, false});
  // The record deleted elsewhere is reused by the next addition, so the count stays 3.
  in_list([](UserAdmin& a) { EXPECT_TRUE(a.USER_EDIT(true).ok()); });
  EXPECT_EQ(record_count(b), 3u);
}

TEST_F(Users, AFreedRecordLockedElsewhereMakesTheAdditionAppend) {
  boxes.answers = {true};
  in_list([](UserAdmin& a) {
    a.select(2);
    EXPECT_TRUE(a.USER_DELE().ok());
  });
  store::Session other;
  ASSERT_TRUE(other.use(b.path(store::kUserFile), "O"));
  // The freed record 2 is locked elsewhere, so the addition appends record 4 instead of waiting.
  other.go_to(2);
  ASSERT_TRUE(other.rlock());
  ports.edits.push_back(UserValues{"BAKER", "", false, false});
  in_list([](UserAdmin& a) { EXPECT_TRUE(a.USER_EDIT(true).ok()); });
  other.unlock();
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "BAKER", "SMITH"}));
  EXPECT_EQ(record_count(b), 4u);
}

TEST_F(Users, AnEmptyBoardGetsOneBlankRecordWhichTheFirstAdditionFills) {
  test::Board empty;
  empty.st.user.MUSERADMN = true;
  UserAdmin a(empty.env, boxes, ports);
  ports.edits.push_back(UserValues{"FIRST", "", true, true});
  ports.in_list = [](UserAdmin& x) {
    // A board with no persons opens with one blank row, and the first addition fills that record
    // rather than appending.
    EXPECT_EQ(x.rows().size(), 1u);
    EXPECT_TRUE(x.USER_EDIT(true).ok());
  };
  ASSERT_TRUE(a.ADMN_USER().ok());
  EXPECT_EQ(people(empty), std::vector<std::string>{"FIRST"});
  EXPECT_EQ(record_count(empty), 1u);
}

TEST_F(Users, EveryProcedureRefusesAPersonWithoutRights) {
  ports.edits.push_back(UserValues{"EVE", "", true, true});
  boxes.answers = {true};
  in_list([&](UserAdmin& a) {
    // Rights are checked at each call, not only at opening. The edit, the delete and the print
    // each show one refusal box, making three, and no dialog or print runs.
    b.st.user.MUSERADMN = false;  // the rights taken away while the list is open
    EXPECT_EQ(a.USER_EDIT(true).error().code, ErrorCode::Denied);
    EXPECT_EQ(a.USER_DELE().error().code, ErrorCode::Denied);
    a.USER_PRIN();
  });
  EXPECT_EQ(ports.shown.size(), 0u);
  EXPECT_EQ(ports.prints, 0);
  EXPECT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "JONES", "SMITH"}));

  // With rights gone, ADMN_USER refuses before the list opens, so lists stays at 1 and the last
  // box is kNoRights.
  const Status s = admin.ADMN_USER();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, ErrorCode::Denied);
  EXPECT_EQ(ports.lists, 1);
  EXPECT_EQ(boxes.shown.back().text, kNoRights);
}

// A person table whose index cannot be read does not open the list without a
// word: a stop box says what failed and what to do.
TEST_F(Users, AListThatCannotBeOpenedIsSaid) {
  {
    std::ofstream f(b.path(store::kUserN1File), std::ios::binary | std::ios::trunc);
    // The index is overwritten with 4096 bytes so that opening it fails. The stop box leads with
    // "File Access Error: USER.DB" and a blank line, then names USER.N1.
    f << std::string(4096, 'x');
  }
  const Status s = admin.ADMN_USER();
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(ports.lists, 0);
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown.back().title, "Stop!");
  EXPECT_EQ(boxes.shown.back().text.rfind("File Access Error: USER.DB\n\n", 0), 0u) << boxes.shown.back().text;
  EXPECT_NE(boxes.shown.back().text.find("USER.N1"), std::string::npos) << boxes.shown.back().text;
  EXPECT_FALSE(b.db.used());
}

// A full disk: the addition, the change and the deletion each stop at the
// first write, say why in a stop box and log nothing as done; the list is as
// it was, and an interrupted state never stays behind for the next opener.
TEST_F(Users, AChangeThatCannotBeWrittenLeavesTheListAsItWas) {
  boxes.answers = {true};
  ports.edits = {UserValues{"BAKER", "", false, false}, UserValues{"SMYTHE", "", false, false}};
  // Arms a fault that fails the first write with ENOSPC, runs the step, then disarms it, so each
  // step meets its own failure and the checks after the script write normally.
  auto failing = [](const std::function<Status()>& step) {
    store::set_fault(store::FaultPlan{store::FaultOp::Write, 1, ENOSPC});
    const Status s = step();
    store::set_fault(std::nullopt);
    return s;
  };
  in_list([&](UserAdmin& a) {
    EXPECT_EQ(failing([&] { return a.USER_EDIT(true); }).error().code, ErrorCode::Io);
    a.select(3);
    EXPECT_EQ(failing([&] { return a.USER_EDIT(false); }).error().code, ErrorCode::Io);
    a.select(2);
    EXPECT_EQ(failing([&] { return a.USER_DELE(); }).error().code, ErrorCode::Io);
  });
  EXPECT_EQ(people(b), (std::vector<std::string>{"ADAMS", "JONES", "SMITH"}));
  EXPECT_EQ(record_count(b), 3u);
  EXPECT_TRUE(log(store::kActyFile, "ACTYNAME").empty());
  // Only the deletion reaches a question before its write fails, which gives three stop boxes and
  // one question.
  ASSERT_EQ(boxes.shown.size(), 4u);  // three stop boxes and the question
  for (const auto& shown : boxes.shown) {
    if (shown.kind != "stop") continue;
    EXPECT_NE(shown.text.find("USER.DB: disk full"), std::string::npos) << shown.text;
  }
  b.open_users();
  // Opening the table again records no repairs, so nothing half-written was left behind.
  EXPECT_TRUE(b.st.repairs.empty()) << b.st.repairs.front();
}

TEST(UserFlags, NoKeepsItsTrailingBlank) {
  // "No " keeps a trailing blank, so both answers are three characters wide.
  EXPECT_EQ(USER_ADMN(true), "Yes");
  EXPECT_EQ(USER_ADMN(false), "No ");
  EXPECT_EQ(USER_ALTA(false), "No ");
}

TEST(CallerRights, AdministratorsOnlyExceptOnAnEmptyBoard) {
  test::Board b;
  // While the board has no persons, any name may administer. Once persons exist, only one whose
  // USERADMN is set may, found regardless of case. An unknown name is denied.
  EXPECT_TRUE(caller_may_administer(b.env, "ANYONE").ok());
  b.open_users();
  b.add_person("BOSS");
  ASSERT_TRUE(b.db.rlock());
  ASSERT_TRUE(b.db.put_l("USERADMN", true).ok());
  b.add_person("CLERK");
  b.db.close_all();
  EXPECT_TRUE(caller_may_administer(b.env, "boss").ok());
  EXPECT_EQ(caller_may_administer(b.env, "CLERK").error().code, ErrorCode::Denied);
  EXPECT_EQ(caller_may_administer(b.env, "STRANGER").error().code, ErrorCode::Denied);
  EXPECT_FALSE(b.db.used());
}

}  // namespace
}  // namespace tavlex::admin
