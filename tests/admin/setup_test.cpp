/*
 * Tests the setup procedures and the helpers that turn stored values into dialog entries and back:
 * absence lengths in hours, update intervals in minutes, date-format codes and the clock.
 * ADMN_SYST fills a SystSetup dialog from the settings. When the dialog is confirmed it writes the
 * SYST.DB record, updates the in-memory settings and date format, and rebuilds the MSHOW time
 * labels. ADMN_TVLX does the same for TvlxSetup. The SystemSetup fixture runs SYS_INIT so that
 * settings are loaded, and syst() reads one field back from the table's first record.
 */
#include "admin/setup.h"

#include <gtest/gtest.h>

#include "admin/fakes.h"
#include "store/logs.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/board.h"

namespace tavlex::admin {
namespace {

using test::FakeSystDialog;
using test::FakeTvlxDialog;
using test::log_lines;

TEST(SetupNames, AbsenceLengths) {
  // Quarter hours are named in minutes, and whole hours by their number, with "Hour" singular only
  // for 1. A value not on the list, such as 1.5, is rounded into a two-character field, hence " 2
  // Hours". 100 overflows that field and shows as "**".
  const std::pair<double, const char*> cases[] = {
      {0, "None"},      {0.25, "15 Minutes"}, {0.5, "30 Minutes"}, {0.75, "45 Minutes"},
      {1, "1 Hour"},    {2, "2 Hours"},       {9, "9 Hours"},      {10, "10 Hours"},
      {24, "24 Hours"}, {1.5, " 2 Hours"},    {100, "** Hours"},
  };
  for (const auto& [hours, name] : cases) EXPECT_EQ(absence_name(hours), name) << hours;
  // Every item of the list gives back the number it stands for.
  for (const std::string& name : absence_names()) EXPECT_EQ(absence_name(absence_hours(name)), name);
  EXPECT_EQ(absence_names().size(), 16u);
  EXPECT_DOUBLE_EQ(absence_hours("1 Hour"), 1);
  EXPECT_DOUBLE_EQ(absence_hours(" 2 Hours"), 2);
  EXPECT_DOUBLE_EQ(absence_hours("24 Hours"), 24);
}

TEST(SetupNames, UpdateIntervals) {
  // Minutes follow the same scheme as hours. 120 is too wide for its field and shows as stars.
  const std::pair<int, const char*> cases[] = {{0, "None"},        {1, "1 Minute"},    {5, "5 Minutes"},
                                               {9, "9 Minutes"},   {10, "10 Minutes"}, {90, "90 Minutes"},
                                               {120, "** Minutes"}};
  for (const auto& [minutes, name] : cases) EXPECT_EQ(interval_name(minutes), name) << minutes;
  for (const std::string& name : interval_names()) EXPECT_EQ(interval_name(interval_minutes(name)), name);
  EXPECT_EQ(interval_names().size(), 13u);
}

TEST(SetupNames, DatesAndClock) {
  // The codes are listed in the same order as date_names(), so index i pairs each code with its
  // name in both directions. An unknown code maps to an empty name.
  const char* codes[] = {"US", "AN", "BR", "FR", "GE", "IT"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(date_name(codes[i]), date_names()[i]);
    EXPECT_EQ(date_code(date_names()[i]), codes[i]);
  }
  EXPECT_EQ(date_name("XX"), "");
  EXPECT_EQ(clock_name("24"), "24 Hour");
  EXPECT_EQ(clock_code("12 Hour"), "12");
  EXPECT_EQ(clock_code("13 Hour"), "24");  // anything but "12 Hour" is the 24-hour clock
}

class SystemSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    b.st.user.MUSERADMN = true;
    store::SYS_INIT(b.st);
  }
  // Logical fields come back as "T" or "F" and character fields trimmed, so one helper can compare
  // every SYST.DB field as text.
  std::string syst(const char* field) {
    store::Session s;
    EXPECT_TRUE(s.use(b.path(store::kSystFile), "S"));
    s.go_top();
    return s.field_def(s.field_pos(field)).type == store::FieldType::Logical ? (s.get_l(field) ? "T" : "F")
                                                                             : util::trim(s.get_c(field));
  }
  test::Board b;
};

TEST_F(SystemSetup, ConfirmWritesAllTenFieldsCutsTheNameAndRebuildsTheSlots) {
  // Slot 157 of MSHOW reads "01:00 PM" under the 12-hour clock that SYS_INIT loads.
  ASSERT_EQ(b.st.MSHOW[157 - 1], "01:00 PM");
  FakeSystDialog dialog([](SystSetup& v) {
    v.name = "A very long installation name that does not fit";
    v.errs = false;
    v.umtr = false;
    v.date = "German";
    v.clock = "24 Hour";
    v.alta = false;
    return true;
  });
  ASSERT_TRUE(ADMN_SYST(b.env, dialog).ok());
  // shown holds what the dialog opened with: the codes already stored, turned into names.
  EXPECT_EQ(dialog.shown.date, "American");
  EXPECT_EQ(dialog.shown.clock, "12 Hour");
  // The name is cut to 30 characters, the trailing blank included, and the table keeps it trimmed.
  EXPECT_EQ(b.st.settings.MSYSTNAME, "A very long installation name ");
  EXPECT_EQ(syst("SYSTNAME"), "A very long installation name");
  EXPECT_EQ(syst("SYSTDATE"), "GE");
  EXPECT_EQ(syst("SYSTTIME"), "24");
  EXPECT_EQ(syst("SYSTERRS"), "F");
  EXPECT_EQ(syst("SYSTUMTR"), "F");
  EXPECT_EQ(syst("SYSTALTA"), "F");
  // The activity switch was not touched in the dialog, so it stays on.
  EXPECT_EQ(syst("SYSTACTY"), "T");
  EXPECT_FALSE(b.st.settings.MSYSTERRS);
  EXPECT_EQ(b.st.settings.MSYSTTIME, "24");
  EXPECT_EQ(b.st.date_format, util::DateFormat::German);
  // The slots are rebuilt for the 24-hour clock, padded to eight characters: 13:00 for slot 157
  // and 00:00 for the first.
  EXPECT_EQ(b.st.MSHOW[157 - 1], "13:00   ");
  EXPECT_EQ(b.st.MSHOW[0], "00:00   ");
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile), std::vector<std::string>{"TEST PERSON|Changed System Setup"});
  EXPECT_FALSE(b.db.used());
}

TEST_F(SystemSetup, CancelChangesNothingButStillRebuildsTheSlotsFromTheVariables) {
  // Cancel writes nothing, yet it still rebuilds the slots, so a clock value changed only in
  // memory shows up in MSHOW while the table keeps its old name.
  b.st.settings.MSYSTTIME = "24";  // as if another step had changed it; cancel rebuilds from the variables
  FakeSystDialog dialog([](SystSetup& v) {
    v.name = "Ignored";
    return false;
  });
  ASSERT_TRUE(ADMN_SYST(b.env, dialog).ok());
  EXPECT_EQ(syst("SYSTNAME"), "Network In-Out System");
  EXPECT_EQ(b.st.MSHOW[157 - 1], "13:00   ");
  EXPECT_TRUE(log_lines(b.dir.str(), store::kActyFile).empty());
}

TEST_F(SystemSetup, UnknownDateCodeShowsNoSelectionAndIsKept) {
  {
    store::Session s;
    ASSERT_TRUE(s.use(b.path(store::kSystFile), "S"));
    s.go_top();
    ASSERT_TRUE(s.rlock());
    ASSERT_TRUE(s.put_c("SYSTDATE", "XX").ok());
  }
  b.st.settings.MSYSTDATE = "XX";
  FakeSystDialog dialog([](SystSetup&) { return true; });
  ASSERT_TRUE(ADMN_SYST(b.env, dialog).ok());
  // No entry is selected and the untouched dialog keeps "XX" in the table. The date format falls
  // back to American.
  EXPECT_EQ(dialog.shown.date, "");
  EXPECT_EQ(syst("SYSTDATE"), "XX");
  EXPECT_EQ(b.st.date_format, util::DateFormat::American);
}

TEST_F(SystemSetup, EmptyTableGetsOneRecord) {
  {
    store::Session s;
    // After zap, SYST.DB has no record, so ADMN_SYST must append one. Only the ten dialog fields
    // get values, and SYSTWIN3 stays blank.
    ASSERT_TRUE(s.use(b.path(store::kSystFile), "S", store::OpenMode::Exclusive));
    ASSERT_TRUE(s.zap().ok());
  }
  FakeSystDialog dialog([](SystSetup& v) {
    v.name = "Fresh";
    return true;
  });
  ASSERT_TRUE(ADMN_SYST(b.env, dialog).ok());
  store::Session s;
  ASSERT_TRUE(s.use(b.path(store::kSystFile), "S"));
  EXPECT_EQ(s.lastrec(), 1u);
  s.go_top();
  EXPECT_EQ(util::trim(s.get_c("SYSTNAME")), "Fresh");
  EXPECT_EQ(util::trim(s.get_c("SYSTWIN3")), "");  // not one of the ten
}

TEST_F(SystemSetup, SwitchingTheActivityLogOffIsNotRecordedSwitchingItOnIs) {
  FakeSystDialog off([](SystSetup& v) {
    v.acty = false;
    return true;
  });
  // Turning the log off writes no entry. Turning it back on writes the "Changed System Setup"
  // entry.
  ASSERT_TRUE(ADMN_SYST(b.env, off).ok());
  EXPECT_TRUE(log_lines(b.dir.str(), store::kActyFile).empty());
  FakeSystDialog on([](SystSetup& v) {
    v.acty = true;
    return true;
  });
  ASSERT_TRUE(ADMN_SYST(b.env, on).ok());
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile), std::vector<std::string>{"TEST PERSON|Changed System Setup"});
}

TEST_F(SystemSetup, LockedOrUnopenableRecordLogsAnErrorAndKeepsTheVariables) {
  // If another session holds the record lock in shared mode, the result is Locked. If it holds the
  // file exclusively, the result is InUse. In both cases the settings and slots stay as loaded,
  // and each run adds its own "File Access Error: SYST.DB" to the error log. The other session is
  // destroyed at the end of each pass, which lets the next pass open the file in its own way.
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "held exclusive" : "record locked");
    store::Session other;
    ASSERT_TRUE(
        other.use(b.path(store::kSystFile), "S", exclusive ? store::OpenMode::Exclusive : store::OpenMode::Shared));
    other.go_top();
    if (!exclusive) {
      ASSERT_TRUE(other.rlock());
    }
    FakeSystDialog dialog([](SystSetup& v) {
      v.name = "Changed";
      v.clock = "24 Hour";
      return true;
    });
    const Status s = ADMN_SYST(b.env, dialog);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, exclusive ? ErrorCode::InUse : ErrorCode::Locked);
    EXPECT_EQ(b.st.settings.MSYSTNAME, "Network In-Out System");
    EXPECT_EQ(b.st.settings.MSYSTTIME, "12");
    EXPECT_EQ(b.st.MSHOW[157 - 1], "01:00 PM");
    EXPECT_FALSE(b.db.used());
  }
  EXPECT_TRUE(log_lines(b.dir.str(), store::kActyFile).empty());
  EXPECT_EQ(
      log_lines(b.dir.str(), store::kErrsFile),
      (std::vector<std::string>{"TEST PERSON|File Access Error: SYST.DB", "TEST PERSON|File Access Error: SYST.DB"}));
}

TEST_F(SystemSetup, EveryProcedureRefusesAPersonWithoutTheRight) {
  b.st.user.MUSERADMN = false;
  // Each refusal comes before its dialog runs, so neither dialog counts a run.
  FakeSystDialog syst([](SystSetup&) { return true; });
  FakeTvlxDialog tvlx([](TvlxSetup&) { return true; });
  const Status s1 = ADMN_SYST(b.env, syst), s2 = ADMN_TVLX(b.env, tvlx);
  ASSERT_FALSE(s1.ok());
  EXPECT_EQ(s1.error().code, ErrorCode::Denied);
  ASSERT_FALSE(s2.ok());
  EXPECT_EQ(s2.error().code, ErrorCode::Denied);
  EXPECT_EQ(syst.runs + tvlx.runs, 0);
  EXPECT_TRUE(log_lines(b.dir.str(), store::kActyFile).empty());
}

using InOutSetup = SystemSetup;

TEST_F(InOutSetup, ChosenNamesAreStoredAsNumbersAndReadBack) {
  FakeTvlxDialog dialog([](TvlxSetup& v) {
    v.autoin = false;
    v.absence = "45 Minutes";
    v.interval = "None";
    return true;
  });
  ASSERT_TRUE(ADMN_TVLX(b.env, dialog).ok());
  // The In-Out dialog opens with SYS_INIT's values, all three switches on, "2 Hours" and "5
  // Minutes". "45 Minutes" is stored as 0.75 hours and "None" as interval 0.
  EXPECT_EQ(dialog.shown, (TvlxSetup{true, true, true, "2 Hours", "5 Minutes"}));
  EXPECT_DOUBLE_EQ(b.st.settings.MSYSTINCR, 0.75);
  EXPECT_EQ(b.st.settings.MSYSTDATA, 0);
  EXPECT_FALSE(b.st.settings.MSYSTAUTO);
  EXPECT_EQ(syst("SYSTINCR"), "0.75");
  EXPECT_EQ(syst("SYSTAUTO"), "F");
  EXPECT_EQ(log_lines(b.dir.str(), store::kActyFile), std::vector<std::string>{"TEST PERSON|Changed In-Out Setup"});
}

TEST_F(InOutSetup, AValueOutsideTheListIsShownAndKept) {
  // A value set directly in memory is shown by name and written back unchanged, as "9.00".
  b.st.settings.MSYSTINCR = 9;
  FakeTvlxDialog dialog([](TvlxSetup&) { return true; });
  ASSERT_TRUE(ADMN_TVLX(b.env, dialog).ok());
  EXPECT_EQ(dialog.shown.absence, "9 Hours");
  EXPECT_EQ(syst("SYSTINCR"), "9.00");
}

TEST_F(InOutSetup, CancelAndFailedLockChangeNothingAndLogNothing) {
  FakeTvlxDialog cancel([](TvlxSetup& v) {
    v.absence = "24 Hours";
    return false;
  });
  // Cancel returns ok and changes nothing. The lock held afterwards by a second session makes the
  // next confirmed dialog fail.
  ASSERT_TRUE(ADMN_TVLX(b.env, cancel).ok());
  store::Session other;
  ASSERT_TRUE(other.use(b.path(store::kSystFile), "S"));
  other.go_top();
  ASSERT_TRUE(other.rlock());
  FakeTvlxDialog locked([](TvlxSetup& v) {
    v.absence = "24 Hours";
    return true;
  });
  // Unlike ADMN_SYST, a failed lock here adds nothing to the error log. The value stays 2 both in
  // memory and in the table.
  EXPECT_EQ(ADMN_TVLX(b.env, locked).error().code, ErrorCode::Locked);
  EXPECT_DOUBLE_EQ(b.st.settings.MSYSTINCR, 2.0);
  EXPECT_EQ(syst("SYSTINCR"), "2.00");
  EXPECT_TRUE(log_lines(b.dir.str(), store::kActyFile).empty());
  EXPECT_TRUE(log_lines(b.dir.str(), store::kErrsFile).empty());
  EXPECT_GE(b.clock.sleeps(), 5);  // the lock was retried
}

}  // namespace
}  // namespace tavlex::admin
