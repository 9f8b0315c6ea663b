// Test support for the data upgrade: tables in an older layout, written the
// way an earlier version left them, and a check that a converted board holds
// every live record of them exactly once, mapped to the current layout.
//
// The older layout: SYST.DB without SYSTWIN3, SYSTUMTR and SYSTHOME (or with
// them and another version); USER.DB with the logical USERGONE in place of
// USERSTAT; ACTY.DB without COMMENTS. Names and texts carry leading blanks,
// display fields are partly empty, and some records are marked deleted.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/file.h"
#include "store/index_check.h"
#include "store/scratch.h"
#include "store/session.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::test {

// Builds a board in the older layout with one reused store::Session, then checks a converted board
// against data derived from the same OldData rules. OldData's static predicates decide, by record
// number, which rows are deleted, gone or carry display fields, and both write_old_tables and
// converted_correctly consult them, so writer and checker cannot drift apart. write_old_tables
// runs before the upgrade under test and converted_correctly after it. The checker first looks for
// leftover files and index mismatches, then walks each table in record order beside the expected
// sequence, keeping only the first difference it finds.
struct OldData {
  int people = 5;
  int acty = 4;
  // Zero by default, so ERRS.DB is created with its fields but no records unless a test sets a
  // count.
  int errs = 0;
  // Empty: SYST.DB lacks SYSTWIN3, SYSTUMTR and SYSTHOME. Otherwise the
  // current field list with this version in SYSTWIN3 and SYSTUMTR false.
  std::string version;

  // Zero-pads to three digits, e.g. 7 gives "007"; the 8-byte buffer still holds wider numbers
  // such as 1000.
  static std::string num(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "%03d", i);
    return b;
  }
  // Person i (from 1): the second and fourth of every five deleted (5 people:
  // 3 live, 2 deleted), the first of every four gone, odd ones with leading
  // blanks, every third with its display fields set (the others empty).
  static bool person_deleted(int i) { return i % 5 == 2 || i % 5 == 4; }
  // Gone people are 1, 5, 9, …; with the default 5 people, live persons 1 and 5 are gone and 3 is
  // not.
  static bool person_gone(int i) { return i % 4 == 1; }
  // With 5 people only person 3 is both live and has display fields set.
  static bool person_display(int i) { return i % 3 == 0; }
  // Odd numbers get two leading blanks, e.g. 1 gives "  PERSON 001", so conversion must strip
  // them.
  static std::string person_name(int i) { return (i % 2 ? "  PERSON " : "PERSON ") + num(i); }
  // With the default 4 activities none is deleted; a fifth would be.
  static bool acty_deleted(int j) { return j % 5 == 0; }
  static bool errs_deleted(int k) { return k % 4 == 0; }

  int live_people() const { return count(people, &person_deleted); }
  int live_acty() const { return count(acty, &acty_deleted); }
  int live_errs() const { return count(errs, &errs_deleted); }

 private:
  // Counts records 1..n whose predicate is false; n of zero or less gives 0.
  static int count(int n, bool (*deleted)(int)) {
    int live = 0;
    for (int i = 1; i <= n; ++i) live += deleted(i) ? 0 : 1;
    return live;
  }
};

// Copies fields in order, skipping names in drop; the first skipped field's slot is taken by *add,
// once, because add is cleared after use, so the replacement keeps the dropped field's position.
// If nothing matches, add is never inserted.
inline std::vector<store::FieldDef> without(std::vector<store::FieldDef> fields, std::vector<std::string> drop,
                                            const store::FieldDef* add = nullptr) {
  std::vector<store::FieldDef> out;
  for (const auto& f : fields) {
    bool dropped = false;
    for (const auto& d : drop) dropped = dropped || f.name == d;
    if (!dropped)
      out.push_back(f);
    else if (add) {
      out.push_back(*add);
      add = nullptr;
    }
  }
  return out;
}

// Writes SYST.DB, USER.DB, ACTY.DB and ERRS.DB of the older layout into `dir`
// (no index files, and a short damaged "ACTY.NX" left behind).
inline void write_old_tables(const std::string& dir, const OldData& d) {
  using namespace store;
  Session db;
  // converted_correctly uses the same setting, and its is_deleted check on each record relies on
  // the converted table being read under it.
  db.set_deleted(false);
  const auto path = [&](const char* f) { return dir + "/" + f; };
  // ASSERT_TRUE inside this void lambda returns only from the lambda, so a failed put is recorded
  // but writing continues; the bare ASSERT_TRUEs below do leave write_old_tables.
  const auto ok = [](Status s) { ASSERT_TRUE(s.ok()) << s.error().message; };

  // An empty version drops all three newer fields; otherwise the full current list is written.
  const auto syst = d.version.empty() ? without(syst_fields(), {"SYSTWIN3", "SYSTUMTR", "SYSTHOME"}) : syst_fields();
  ok(Session::create_table(path(kSystFile), syst));
  ASSERT_TRUE(db.use(path(kSystFile), "OLD", OpenMode::Exclusive));
  // SYST.DB holds exactly one record, which converted_correctly checks through lastrec.
  ASSERT_TRUE(db.append_blank());
  // Blank name, clock, hot key and path, zero minutes: defaults after.
  ok(db.put_c("SYSTVERS", "1.10"));
  ok(db.put_c("SYSTDATE", "GE"));
  ok(db.put_n("SYSTINCR", 0.25));
  for (const char* f : {"SYSTACTY", "SYSTBUFF", "SYSTALTA", "SYSTFULL", "SYSTZOOM"}) ok(db.put_l(f, true));
  for (const char* f : {"SYSTOPEN", "SYSTERRS", "SYSTADMN", "SYSTAUTO", "SYSTCOLS", "SYSTTONE", "SYSTHOTE"})
    ok(db.put_l(f, false));
  ok(db.put_l("SYSTHOTX", true));
  if (!d.version.empty()) {
    ok(db.put_c("SYSTWIN3", d.version));
    ok(db.put_l("SYSTUMTR", false));
    ok(db.put_l("SYSTHOME", false));
  }
  // Each table is closed before the next is created, since the one Session is reused.
  db.close();

  const FieldDef gone{"USERGONE", FieldType::Logical, 1};
  // USERGONE takes USERSTAT's slot through without's replacement rule.
  ok(Session::create_table(path(kUserFile), without(user_fields(), {"USERSTAT"}, &gone)));
  ASSERT_TRUE(db.use(path(kUserFile), "OLD", OpenMode::Exclusive));
  for (int i = 1; i <= d.people; ++i) {
    ASSERT_TRUE(db.append_blank());
    ok(db.put_c("USERNAME", OldData::person_name(i)));
    ok(db.put_l("USERGONE", OldData::person_gone(i)));
    ok(db.put_l("USERADMN", i == 1));
    ok(db.put_c("USERCODE", i == 3 ? "SECRET" : ""));
    ok(db.put_n("USERLOGS", i * 10));
    // Day is i % 28 + 1, e.g. person 5 gets March 6; the checker recomputes the same date.
    ok(db.put_d("DATELEFT", util::Date::from_ymd(2024, 3, i % 28 + 1)));
    ok(db.put_n("TIMELEFT", i));
    ok(db.put_c("COMMENTS", "  lunch"));
    // With default counts this block runs only for person 3.
    if (OldData::person_display(i)) {  // kept
      ok(db.put_n("USERSORT", 2));
      ok(db.put_c("USERHOTK", "X"));
      ok(db.put_c("USERHOTP", "D:\\OLD"));
      ok(db.put_n("USERFORE", 7));
      ok(db.put_n("USERBACK", 3));
      ok(db.put_c("USERFONT", "T"));
      ok(db.put_n("USERSIZE", 10));
      ok(db.put_c("USERFACE", "B"));
      ok(db.put_n("USERWALL", 4));
      for (int c = 1; c <= 6; ++c) ok(db.put_n("USERCOL" + std::to_string(c), 10 + c));
    }
    // Deletion comes after every field is set, so deleted rows carry full data that the conversion
    // must still drop.
    if (OldData::person_deleted(i)) ok(db.delete_record());
  }
  db.close();

  ok(Session::create_table(path(kActyFile), without(acty_fields(), {"COMMENTS"})));
  ASSERT_TRUE(db.use(path(kActyFile), "OLD", OpenMode::Exclusive));
  for (int j = 1; j <= d.acty; ++j) {
    ASSERT_TRUE(db.append_blank());
    // One leading blank here; the checker expects "PERSON 001" after rtrim, so the leading blank
    // must be gone.
    ok(db.put_c("USERNAME", " PERSON 001"));
    // Odd activities get a blank SYSTTYPE, which the checker expects as "WIN" after conversion.
    ok(db.put_c("SYSTTYPE", j % 2 ? "" : "DOS"));
    ok(db.put_d("ACTYDATE", util::Date::from_ymd(2024, 5, j % 28 + 1)));
    ok(db.put_c("ACTYTIME", "09:15"));
    ok(db.put_c("ACTYNAME", "  EVENT " + OldData::num(j)));
    if (OldData::acty_deleted(j)) ok(db.delete_record());
  }
  db.close();

  // ERRS.DB already has the current field list; only its data is old.
  ok(Session::create_table(path(kErrsFile), errs_fields()));
  ASSERT_TRUE(db.use(path(kErrsFile), "OLD", OpenMode::Exclusive));
  for (int k = 1; k <= d.errs; ++k) {
    ASSERT_TRUE(db.append_blank());
    ok(db.put_c("USERNAME", "  PERSON 002"));
    ok(db.put_c("SYSTTYPE", "WIN"));
    ok(db.put_c("ERRSTIME", "23:59"));
    ok(db.put_c("ERRSNAME", " ERROR " + OldData::num(k)));
    if (OldData::errs_deleted(k)) ok(db.delete_record());
  }
  db.close_all();
  // A four-byte "junk" file stands in the place of the activity index; the index_matches_table
  // check later requires a working index there.
  auto f = File::create(path(kActyNxFile), true);
  ASSERT_TRUE(f.ok());
  ASSERT_TRUE(f->write_at(0, "junk", 4).ok());
}

// The board in `dir` holds the old data of `d` in the current layout: every
// live record once, in the old order, mapped; the index files match their
// tables; nothing of the conversion is left behind.
inline ::testing::AssertionResult converted_correctly(const std::string& dir, const OldData& d) {
  using namespace store;
  const auto path = [&](const char* f) { return dir + "/" + f; };
  const auto fail = [](const std::string& what) { return ::testing::AssertionFailure() << what; };
  // Any of these files still present after the upgrade fails at once.
  for (const char* f : {kSaveFile, "NEW.DB", "UPGRADE.JNL"})
    if (file_exists(path(f))) return fail(std::string(f) + " left behind");
  // Scratch files matching the "UPGRADE.TMP" pattern count as leftovers too.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (is_scratch_name(entry.path().filename().string(), "UPGRADE.TMP"))
      return fail(entry.path().filename().string() + " left behind");
  // Each table is paired with each of its indexes; the first mismatch result is returned
  // unchanged.
  for (const auto& [table, index] : {std::pair{kUserFile, kUserN1File}, std::pair{kUserFile, kUserN2File},
                                     std::pair{kActyFile, kActyNxFile}, std::pair{kErrsFile, kErrsNxFile}})
    if (auto r = store::test_support::index_matches_table(path(table), path(index)); !r) return r;

  Session db;
  db.set_deleted(false);
  const auto expect = [&](bool good, const std::string& what) { return good ? std::string() : what; };
  std::string fault;
  // Only the first failing check sets fault; later checks still run but cannot overwrite it.
  const auto check = [&](bool good, const std::string& what) {
    if (fault.empty()) fault = expect(good, what);
  };

  if (!db.use(path(kSystFile), kSystAlias, OpenMode::Shared)) return fail("SYST.DB cannot be opened");
  check(db.field_count() == 24 && db.field_def(21).decimals == 2, "SYST.DB layout");
  check(db.lastrec() == 1, "SYST.DB records");
  db.go_top();
  // Fields written blank in the old table must come back as these fixed values.
  check(util::rtrim(db.get_c("SYSTNAME")) == "Network In-Out Tracking System", "SYSTNAME");
  // Expected to be "1.30" whatever version the old table held.
  check(db.get_c("SYSTWIN3") == "1.30", "SYSTWIN3");
  check(db.get_c("SYSTVERS") == "1.10", "SYSTVERS");
  check(db.get_c("SYSTDATE") == "GE" && db.get_c("SYSTTIME") == "12", "SYSTDATE/SYSTTIME");
  check(db.get_n("SYSTDATA") == 5 && db.get_n("SYSTINCR") == 0.25, "SYSTDATA/SYSTINCR");
  check(db.get_c("SYSTHOTK") == "Q" && util::rtrim(db.get_c("SYSTHOTP")) == "C:\\TEMP", "SYSTHOTK/SYSTHOTP");
  for (const char* f : {"SYSTACTY", "SYSTBUFF", "SYSTALTA", "SYSTFULL", "SYSTZOOM", "SYSTHOTX"}) check(db.get_l(f), f);
  for (const char* f : {"SYSTOPEN", "SYSTERRS", "SYSTADMN", "SYSTAUTO", "SYSTCOLS", "SYSTTONE", "SYSTHOTE"})
    check(!db.get_l(f), f);
  const bool had_new_fields = !d.version.empty();
  // When the old table lacked the two flags both must read true; when they were written false both
  // must stay false.
  check(db.get_l("SYSTUMTR") != had_new_fields && db.get_l("SYSTHOME") != had_new_fields, "SYSTUMTR/SYSTHOME");
  db.close();

  if (!db.use(path(kUserFile), kUserAlias, OpenMode::Shared)) return fail("USER.DB cannot be opened");
  // USERGONE must report position 0 while USERSTAT sits at 11.
  check(db.field_count() == 36 && db.field_pos("USERSTAT") == 11 && db.field_pos("USERGONE") == 0, "USER.DB layout");
  // The count must equal live records, e.g. 3 for 5 people, so deleted rows must be physically
  // absent, not merely marked.
  check(db.lastrec() == static_cast<std::uint32_t>(d.live_people()), "USER.DB records");
  db.go_top();
  // The loop stops at the first fault so one missing record does not cascade into a message per
  // field.
  for (int i = 1; i <= d.people && fault.empty(); ++i) {
    // Deleted people are skipped only on the expected side; the table cursor advances once per
    // live person, which checks the order.
    if (OldData::person_deleted(i)) continue;
    const std::string who = "person " + std::to_string(i) + ": ";
    check(!db.eof() && !db.is_deleted(), who + "missing");
    // Leading blanks removed, then padded to 64 characters.
    check(db.get_c("USERNAME") == util::padr("PERSON " + OldData::num(i), 64), who + "USERNAME");
    // Gone maps to "O", otherwise "I"; person 1 is gone, so "O".
    check(db.get_c("USERSTAT") == (OldData::person_gone(i) ? "O" : "I"), who + "USERSTAT");
    check(db.get_l("USERADMN") == (i == 1), who + "USERADMN");
    check(util::rtrim(db.get_c("USERCODE")) == (i == 3 ? "SECRET" : ""), who + "USERCODE");
    check(db.get_n("USERLOGS") == i * 10 && db.get_n("TIMELEFT") == i, who + "USERLOGS/TIMELEFT");
    check(db.get_d("DATELEFT").dtos() == util::Date::from_ymd(2024, 3, i % 28 + 1).dtos(), who + "DATELEFT");
    check(util::rtrim(db.get_c("COMMENTS")) == "  lunch", who + "COMMENTS");
    const bool set = OldData::person_display(i);
    // People without display fields must receive these defaults, e.g. sort 1, hot key "Q", colours
    // 2 on 16.
    check(db.get_n("USERSORT") == (set ? 2 : 1), who + "USERSORT");
    check(db.get_c("USERHOTK") == (set ? "X" : "Q"), who + "USERHOTK");
    check(util::rtrim(db.get_c("USERHOTP")) == (set ? "D:\\OLD" : "C:\\TEMP"), who + "USERHOTP");
    check(db.get_n("USERFORE") == (set ? 7 : 2) && db.get_n("USERBACK") == (set ? 3 : 16), who + "colours");
    check(db.get_c("USERFONT") == (set ? "T" : "A") && db.get_c("USERFACE") == (set ? "B" : "R"), who + "font");
    check(db.get_n("USERSIZE") == (set ? 10 : 12) && db.get_n("USERWALL") == (set ? 4 : 1), who + "size/wall");
    // Default column widths for people without display fields; set people keep 10 + c.
    const int widths[6] = {20, 140, 120, 120, 170, 170};
    for (int c = 1; c <= 6; ++c)
      check(db.get_n("USERCOL" + std::to_string(c)) == (set ? 10 + c : widths[c - 1]), who + "USERCOL");
    db.skip();
  }
  check(db.eof(), "USER.DB has more records than expected");
  db.close();

  if (!db.use(path(kActyFile), kActyAlias, OpenMode::Shared)) return fail("ACTY.DB cannot be opened");
  check(db.field_count() == 6 && db.field_pos("COMMENTS") == 6, "ACTY.DB layout");
  check(db.lastrec() == static_cast<std::uint32_t>(d.live_acty()), "ACTY.DB records");
  db.go_top();
  for (int j = 1; j <= d.acty && fault.empty(); ++j) {
    if (OldData::acty_deleted(j)) continue;
    const std::string what = "acty " + std::to_string(j) + ": ";
    check(!db.eof(), what + "missing");
    check(util::rtrim(db.get_c("USERNAME")) == "PERSON 001", what + "USERNAME");
    // Blank type from odd activities becomes "WIN"; "DOS" stays.
    check(db.get_c("SYSTTYPE") == (j % 2 ? "WIN" : "DOS"), what + "SYSTTYPE");
    check(util::rtrim(db.get_c("ACTYNAME")) == "EVENT " + OldData::num(j), what + "ACTYNAME");
    check(db.get_c("ACTYTIME") == "09:15", what + "ACTYTIME");
    check(db.get_d("ACTYDATE").dtos() == util::Date::from_ymd(2024, 5, j % 28 + 1).dtos(), what + "ACTYDATE");
    // The COMMENTS field added by conversion must be empty.
    check(util::trim(db.get_c("COMMENTS")).empty(), what + "COMMENTS");
    db.skip();
  }
  check(db.eof(), "ACTY.DB has more records than expected");
  db.close();

  if (!db.use(path(kErrsFile), kErrsAlias, OpenMode::Shared)) return fail("ERRS.DB cannot be opened");
  // ERRS.DB already had the current layout, so only its records are checked.
  check(db.lastrec() == static_cast<std::uint32_t>(d.live_errs()), "ERRS.DB records");
  db.go_top();
  for (int k = 1; k <= d.errs && fault.empty(); ++k) {
    if (OldData::errs_deleted(k)) continue;
    check(!db.eof(), "errs missing");
    check(util::rtrim(db.get_c("ERRSNAME")) == "ERROR " + OldData::num(k), "ERRSNAME");
    check(util::rtrim(db.get_c("USERNAME")) == "PERSON 002", "errs USERNAME");
    check(db.get_c("ERRSTIME") == "23:59", "ERRSTIME");
    db.skip();
  }
  check(db.eof(), "ERRS.DB has more records than expected");
  db.close_all();
  // The first recorded difference is the failure message.
  if (!fault.empty()) return fail(fault);
  return ::testing::AssertionSuccess();
}

}  // namespace tavlex::test
