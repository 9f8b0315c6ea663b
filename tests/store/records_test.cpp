/*
 * Checks the store's record mappers against real tables opened through the test Board. A Person
 * written with write_person must come back the same from read_person, from read_presence, and from
 * the PersonRows reader over a read_order result. Text fields come back blank-padded to their
 * field width, so expected values go through padded first. Other tests check that the narrow
 * writers touch only their own fields, that load_user fills blank display settings from
 * new_person, that each system setup loads only its own settings, and that both logs round-trip
 * their entries.
 */
#include "store/records.h"

#include <gtest/gtest.h>

#include <tuple>

#include "store/people.h"
#include "store/tables.h"
#include "support/board.h"
#include "util/text.h"

namespace tavlex::store {
namespace {

using test::Board;

// Texts as a record gives them back: blank-padded to the field's width.
Person padded(Person p) {
  // Walks the table's field list so each text member is padded to its own declared width; for
  // example, "ANN LEE" in the 64-wide USERNAME becomes 7 letters and 57 blanks.
  for (const FieldDef& f : user_fields()) {
    std::string* text = nullptr;
    if (f.name == "USERNAME") text = &p.name;
    if (f.name == "USERCODE") text = &p.code;
    if (f.name == "USERCOMM") text = &p.comment;
    if (f.name == "USERCONT") text = &p.contact;
    if (f.name == "USERTIME") text = &p.last_time;
    if (f.name == "USERSTAT") text = &p.presence.status;
    if (f.name == "COMMENTS") text = &p.presence.comments;
    if (f.name == "CONTACTS") text = &p.presence.contacts;
    if (f.name == "USERFONT") text = &p.display.font;
    if (f.name == "USERFACE") text = &p.display.face;
    if (f.name == "USERHOTK") text = &p.hot_key;
    if (f.name == "USERHOTP") text = &p.hot_path;
    // Logical, numeric and date fields match no branch, so text stays null and they are left
    // untouched.
    if (text) *text = util::padr(*text, static_cast<std::size_t>(f.width));
  }
  return p;
}

// Every field set, and none to its creation value, so that a member bound to
// the wrong field shows.
Person unusual_person() {
  Person p;
  p.name = "ANN LEE";
  p.admin = true;
  p.alta = true;
  p.code = "SECRET";
  p.comment = "At lunch";
  p.contact = "Mobile";
  p.last_date = util::Date::from_ymd(2024, 2, 29);
  p.last_time = "07:05";
  p.sign_ons = 41;
  p.presence = {"O", util::Date::from_ymd(2024, 3, 1), 97, util::Date::from_ymd(2024, 3, 2), 110, "Visit", "Desk 4"};
  p.display = {2, 5, 9, "T", 14, "B", 3, {21, 141, 121, 122, 171, 172}};
  p.colours = false;
  p.tone = false;
  p.zoom = false;
  p.hot_key = "Z";
  p.hot_on = false;
  p.hot_exit = false;
  p.hot_path = "D:\\INOUT";
  return p;
}

// Appends a blank person record in the open USER.DB and leaves it locked.
void append(Board& b) {
  // The record stays locked after this helper returns, because writes to an unlocked record are
  // refused with Locked.
  ASSERT_TRUE(b.db.append_blank());
  ASSERT_TRUE(b.db.rlock());
}

TEST(PersonRecord, EveryFieldSurvivesTheRoundTripAndTheRowReaderAgrees) {
  Board b;
  b.open_users();
  append(b);
  const Person p = unusual_person();
  ASSERT_TRUE(write_person(b.db, p).ok());
  // Committed first so that read_order, which reads the records as the file holds them, finds the
  // new record.
  ASSERT_TRUE(b.db.commit().ok());
  EXPECT_EQ(read_person(b.db), padded(p));
  EXPECT_EQ(read_presence(b.db), padded(p).presence);

  Session::OrderRows rows;
  ASSERT_TRUE(b.db.read_order(rows).ok());
  ASSERT_EQ(rows.size(), 1u);
  // PersonRows is built from the session's field layout and maps a raw record from the read to
  // named accessors.
  const PersonRows layout(b.db);
  const PersonRows::Row r = layout.row(rows.record(0));
  // The accessors return padded text, as read_person does, so they are compared with the padded
  // person.
  const Person want = padded(p);
  EXPECT_FALSE(r.deleted());
  EXPECT_EQ(r.name(), want.name);
  EXPECT_TRUE(r.admin());
  EXPECT_TRUE(r.alta());
  EXPECT_EQ(r.status(), want.presence.status);
  EXPECT_EQ(r.date_left(), want.presence.date_left);
  EXPECT_EQ(r.time_left(), want.presence.time_left);
  EXPECT_EQ(r.date_back(), want.presence.date_back);
  EXPECT_EQ(r.time_back(), want.presence.time_back);
  EXPECT_EQ(r.comments(), want.presence.comments);
  EXPECT_EQ(r.contacts(), want.presence.contacts);
}

// Whoever makes a person writes either the creation values and then their own
// fields, or a whole new_person() with their fields set: the record is the same.
TEST(PersonRecord, ANewPersonWrittenWholeIsTheRecordTheDefaultsMake) {
  Board b;
  b.open_users();
  Person p = new_person();
  p.name = person_key("ANN LEE");
  p.admin = true;
  p.code = "X";
  p.last_date = util::Date::from_ymd(1980, 1, 1);
  p.last_time = "00:00";

  append(b);
  ASSERT_TRUE(write_user_defaults(b.db).ok());
  ASSERT_TRUE(b.db.put_c("USERNAME", p.name).ok());
  ASSERT_TRUE(b.db.put_l("USERADMN", true).ok());
  // This path writes alta false explicitly, so the equality below also requires new_person's alta
  // to be false.
  ASSERT_TRUE(b.db.put_l("USERALTA", false).ok());
  ASSERT_TRUE(b.db.put_c("USERCODE", "X").ok());
  ASSERT_TRUE(b.db.put_d("USERDATE", p.last_date).ok());
  ASSERT_TRUE(b.db.put_c("USERTIME", "00:00").ok());
  ASSERT_TRUE(b.db.commit().ok());
  const Person by_defaults = read_person(b.db);

  append(b);
  ASSERT_TRUE(write_person(b.db, p).ok());
  ASSERT_TRUE(b.db.commit().ok());
  EXPECT_EQ(read_person(b.db), by_defaults);
  // The record must equal both the defaults-plus-fields record and p itself, so write_person adds
  // nothing beyond p's own values.
  EXPECT_EQ(read_person(b.db), padded(p));
  EXPECT_EQ(util::rtrim(p.comment), "Default Comment");
  EXPECT_EQ(p.presence, checked_in());
}

// The narrow writers change their own fields and leave the rest as they are.
TEST(PersonRecord, NarrowWritersLeaveTheOtherFieldsAlone) {
  Board b;
  b.open_users();
  append(b);
  const Person p = unusual_person();
  // No commit is made here; each read below comes from the same session's current record.
  ASSERT_TRUE(write_person(b.db, p).ok());

  Person want = padded(p);
  ASSERT_TRUE(write_presence(b.db, checked_in()).ok());
  want.presence = checked_in();
  // want goes through padded again so the checked_in presence texts are brought to field width
  // like the rest.
  EXPECT_EQ(read_person(b.db), padded(want));

  const DisplaySettings d{1, 2, 3, "A", 10, "I", 1, {1, 2, 3, 4, 5, 6}};
  ASSERT_TRUE(write_display(b.db, d).ok());
  want.display = d;
  EXPECT_EQ(read_person(b.db), padded(want));

  ASSERT_TRUE(write_sign_on(b.db, util::Date::from_ymd(2025, 1, 2), "09:30").ok());
  want.last_date = util::Date::from_ymd(2025, 1, 2);
  want.last_time = "09:30";
  // write_sign_on adds one to the stored count: 41 becomes 42.
  want.sign_ons = 42;
  EXPECT_EQ(read_person(b.db), padded(want));

  ASSERT_TRUE(free_person_record(b.db).ok());
  EXPECT_TRUE(b.db.is_deleted());
  // Freeing both deletes the record and blanks its name, so a blank-name seek can find it for
  // reuse.
  EXPECT_EQ(util::trim(read_person(b.db).name), "");
}

// The signed-on person's variables: display settings that are 0 or blank take
// the creation values.
TEST(PersonRecord, LoadingTheVariablesFillsEmptyDisplaySettings) {
  Person p = unusual_person();
  UserVars v;
  load_user(p, v);
  EXPECT_EQ(v.MUSERNAME, "ANN LEE");
  EXPECT_EQ(v.MUSERLOGS, 41);
  EXPECT_EQ(display_settings(v), p.display);

  // All display settings are zeroed and the font is set to a single blank; load_user must replace
  // both with the creation values.
  p.display = {};
  p.display.font = " ";
  load_user(p, v);
  EXPECT_EQ(display_settings(v), new_person().display);
  // A default UserVars, with nothing loaded, gives the creation display too.
  EXPECT_EQ(display_settings(UserVars{}), new_person().display);
}

// MSYSTNAME is right-trimmed because the record holds it padded, while the default SystemVars name
// may not be.
auto settings_tuple(const SystemVars& v) {
  return std::make_tuple(util::rtrim(v.MSYSTNAME), v.MSYSTWIN3, v.MSYSTOPEN, v.MSYSTACTY, v.MSYSTERRS, v.MSYSTDATE,
                         v.MSYSTTIME, v.MSYSTBUFF, v.MSYSTUMTR, v.MSYSTADMN, v.MSYSTALTA, v.MSYSTDATA, v.MSYSTINCR,
                         v.MSYSTAUTO, v.MSYSTHOME, v.MSYSTFULL);
}

// The record the database check makes gives the settings the program starts with.
TEST(SystemRecordTest, TheCreatedRecordGivesTheStartingSettings) {
  Board b;
  ASSERT_TRUE(b.db.use(b.path(kSystFile), kSystAlias));
  b.db.go_top();
  const SystemRecord r = read_system(b.db);
  ASSERT_TRUE(r.data_version.has_value());
  SystemVars v;
  // The window setting is cleared so the comparison shows that load_settings sets it again from
  // the record.
  v.MSYSTWIN3.clear();
  load_settings(r, v);
  EXPECT_EQ(settings_tuple(v), settings_tuple(SystemVars{}));
}

// Written whole and read back; each setup loads only its own settings.
TEST(SystemRecordTest, RoundTripAndTheTwoSetupsLoadTheirOwnSettings) {
  Board b;
  ASSERT_TRUE(b.db.use(b.path(kSystFile), kSystAlias));
  b.db.go_top();
  ASSERT_TRUE(b.db.rlock());
  SystemRecord r = read_system(b.db);
  // Name and path are padded to 30 and 64 characters so the read-back record, which is padded,
  // compares equal.
  r.name = util::padr("HEAD OFFICE", 30);
  r.acty = false;
  r.date_code = "BR";
  r.clock = "24";
  r.interval = 15;
  r.absence = 0.25;
  r.auto_in = false;
  r.hot_path = util::padr("E:\\", 64);
  ASSERT_TRUE(write_system(b.db, r).ok());
  ASSERT_TRUE(b.db.commit().ok());
  EXPECT_EQ(read_system(b.db), r);

  SystemVars system, inout;
  // Each setup is loaded into its own fresh SystemVars; fields the setup does not own keep their
  // SystemVars defaults.
  load_system_setup(r, system);
  load_inout_setup(r, inout);
  EXPECT_EQ(system.MSYSTNAME, r.name);
  EXPECT_FALSE(system.MSYSTACTY);
  EXPECT_EQ(system.MSYSTTIME, "24");
  EXPECT_EQ(system.MSYSTDATA, SystemVars{}.MSYSTDATA);
  EXPECT_EQ(inout.MSYSTDATA, 15);
  EXPECT_EQ(inout.MSYSTINCR, 0.25);
  EXPECT_FALSE(inout.MSYSTAUTO);
  EXPECT_EQ(inout.MSYSTNAME, SystemVars{}.MSYSTNAME);
}

TEST(LogEntryTest, BothLogsRoundTripTheirOwnFields) {
  Board b;
  for (const LogKind kind : {LogKind::Activity, LogKind::Error}) {
    const bool acty = kind == LogKind::Activity;
    SCOPED_TRACE(acty ? "ACTY.DB" : "ERRS.DB");
    ASSERT_TRUE(b.db.use(b.path(acty ? kActyFile : kErrsFile), acty ? kActyAlias : kErrsAlias));
    ASSERT_TRUE(b.db.append_blank());
    LogEntry e = new_log_entry(kind);
    EXPECT_EQ(e.program, "WIN");
    e.user = "ANN LEE";
    e.date = util::Date::from_ymd(2024, 5, 6);
    e.time = "13:45";
    e.text = "Checked Out ANN LEE";
    e.comments = "Dentist";
    ASSERT_TRUE(write_log_entry(b.db, kind, e).ok());
    ASSERT_TRUE(b.db.commit().ok());
    const LogEntry got = read_log_entry(b.db, kind);
    EXPECT_EQ(util::rtrim(got.user), e.user);
    EXPECT_EQ(got.program, "WIN");
    EXPECT_EQ(got.date, e.date);
    EXPECT_EQ(got.time, e.time);
    EXPECT_EQ(util::rtrim(got.text), e.text);
    // Only the activity log keeps the comments; the error log reads them back blank.
    EXPECT_EQ(util::rtrim(got.comments), acty ? "Dentist" : "");
    // Closed so the same work area can open the other log on the next pass.
    b.db.close();
  }
}

}  // namespace
}  // namespace tavlex::store
