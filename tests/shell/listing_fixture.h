// A board with people on it, the listing's procedures over it and a fake
// window that records what the procedures asked of it.
#pragma once

#include <gtest/gtest.h>

#include "shell/listing_logic.h"
#include "shell/listing_rows.h"
#include "store/settings.h"
#include "store/tables.h"
#include "support/board.h"
#include "util/text.h"

namespace tavlex::test {

// Every window port of the listing, the calls in one log so that their order shows.
struct FakeScreen final : status::ListingPort,
                          shell::ListingLook,
                          shell::ListingMeter,
                          shell::ListingDialogs,
                          shell::BoardWindow {
  // Every call that changes the window is logged here in order, so the tests can check that an
  // operation begins with "timer off", ends with "timer on", or opens the meter before the status
  // icon.
  std::vector<std::string> calls;
  // The answer main_window_active() gives; the update tests set it false to show that the
  // automatic update waits while another program has the focus.
  bool active = true;
  bool ctrl = false;
  // What the find dialog returns: nullopt stands for a cancelled dialog.
  std::optional<std::string> find_answer;
  // What the preferences dialog returns; the values it was opened with are kept in
  // preferences_shown.
  std::optional<shell::Preferences> preferences_answer;
  shell::Preferences preferences_shown;
  // Handed out by column_widths(); GET_COLS copies these six values into MUSERCOL1 to MUSERCOL6.
  std::vector<int> widths = {21, 141, 121, 122, 171, 172};
  // Each percentage the meter was set to, in order, so the tests can count its steps (0 to 100
  // gives 101 entries).
  std::vector<int> meter;
  // Messages for the message bar, kept apart from calls so their text can be compared exactly.
  std::vector<std::string> told;
  std::string title;
  // Lets a test act at the moment the window is re-stabilised, after "restabilise" has been
  // logged.
  std::function<void()> on_restabilise;

  void INOUTTMR(bool run) override { calls.push_back(run ? "timer on" : "timer off"); }
  void redraw_seek() override { calls.push_back("redraw seek"); }
  void focus() override { calls.push_back("focus"); }
  void restabilise() override {
    calls.push_back("restabilise");
    if (on_restabilise) on_restabilise();
  }
  void show_rows() override { calls.push_back("show rows"); }
  void tell(const std::string& text) override { told.push_back(text); }
  void set_title(const std::string& t) override { title = t; }
  bool main_window_active() override { return active; }
  void wait_pointer(bool) override {}
  bool ctrl_held() override { return ctrl; }
  void apply_look() override { calls.push_back("apply look"); }
  std::vector<int> column_widths() override { return widths; }
  void status_icon_update() override { calls.push_back("status icon"); }
  void meter_open() override { calls.push_back("meter open"); }
  void meter_set(int percent) override { meter.push_back(percent); }
  void meter_close() override { calls.push_back("meter close"); }
  std::optional<std::string> find_name() override { return find_answer; }
  std::optional<shell::Preferences> preferences(const shell::Preferences& initial) override {
    preferences_shown = initial;
    return preferences_answer;
  }
};

// One user record with its absence fields; only the name is required, and the defaults give status
// "I", blank dates and zero times.
struct Person {
  Person(std::string n, std::string s = "I", util::Date l = {}, int tl = 0, util::Date bk = {}, int tb = 0,
         std::string c = "", std::string ct = "")
      : name(std::move(n)),
        status(std::move(s)),
        left(l),
        time_left(tl),
        back(bk),
        time_back(tb),
        comment(std::move(c)),
        contact(std::move(ct)) {}
  std::string name, status;
  util::Date left;
  int time_left;
  util::Date back;
  int time_back;
  std::string comment, contact;
};

struct ListingBoard {
  Board b;
  FakeScreen screen;
  // Declared after b and screen so that both exist before the logic is built; the one fake is
  // passed five times, once for each port it implements.
  shell::ListingLogic logic{b.env, {screen, screen, screen, screen, screen}};

  ListingBoard() {
    // The clock setting is placed before SYS_INIT runs, the same order the rows test uses when it
    // changes the clock or date format.
    b.st.settings.MSYSTTIME = "12";
    store::SYS_INIT(b.st);
    // The meter is off by default, so an update records no meter steps unless a test turns it on.
    b.st.settings.MSYSTUMTR = false;
    // A Monday at 09:03, which falls inside slot 109 (09:00): slot n starts (n−1)×5 minutes after
    // midnight, so 108×5 = 540 minutes.
    b.clock.set(util::Date::from_ymd(1995, 6, 5), 9, 3);
  }

  // Writes each person under a record lock, then closes every table, so a caller must open the
  // table again (open() or open_users()) before reading.
  void add(const std::vector<Person>& people) {
    b.open_users();
    for (const Person& p : people) {
      b.add_person(p.name, p.status);
      // On a failed lock the ASSERT returns from add at once; the remaining people are not written
      // and the tables stay open.
      ASSERT_TRUE(b.db.rlock());
      (void)b.db.put_d("DATELEFT", p.left);
      (void)b.db.put_n("TIMELEFT", p.time_left);
      (void)b.db.put_d("DATEBACK", p.back);
      (void)b.db.put_n("TIMEBACK", p.time_back);
      (void)b.db.put_c("COMMENTS", p.comment);
      (void)b.db.put_c("CONTACTS", p.contact);
      b.db.unlock();
    }
    b.db.close_all();
  }
  void open() { ASSERT_TRUE(logic.open_table().ok()); }

  // The name on the listing's current record.
  std::string current() {
    // Work area 1 holds the listing's table; after this call it stays the selected area.
    b.db.select(1);
    return b.db.eof() ? "<eof>" : util::rtrim(b.db.get_c("USERNAME"));
  }
  // A field of a person as another workstation would read it.
  std::string field(const std::string& name, const char* f) {
    store::Session other;
    // The reader is a separate session with its own shared handle, so it sees only what has
    // actually reached the file, as another workstation would.
    other.set_deleted(true);
    EXPECT_TRUE(other.use(b.path(store::kUserFile), "PEEK", store::OpenMode::Shared));
    EXPECT_TRUE(other.ord_list_add(b.path(store::kUserN1File)).ok());
    if (!other.seek(name)) return "<none>";
    const auto type = other.field_def(other.field_pos(f)).type;
    // A blank date comes back as eight spaces, which the tests compare against for cleared dates.
    if (type == store::FieldType::Date) return other.get_d(f).dtos();
    // Numbers are cut to whole values, so a cleared time reads as "0".
    if (type == store::FieldType::Numeric) return std::to_string(static_cast<int>(other.get_n(f)));
    return util::rtrim(other.get_c(f));
  }
  // One field of every entry of a log, oldest first.
  std::vector<std::string> log(const char* file, const char* f) {
    store::Session other;
    std::vector<std::string> out;
    // A log that cannot be opened gives an empty list, the same result as a log with no entries.
    if (!other.use(b.path(file), "PEEK", store::OpenMode::Shared)) return out;
    for (other.go_top(); !other.eof(); other.skip()) out.push_back(util::rtrim(other.get_c(f)));
    return out;
  }
  std::vector<std::string> activity() { return log(store::kActyFile, "ACTYNAME"); }
  std::vector<std::string> errors() { return log(store::kErrsFile, "ERRSNAME"); }
};

// Each TEST_F gets a fresh board, screen and logic; tests that need several boards build
// ListingBoard directly instead.
class ListingFixture : public ::testing::Test, public ListingBoard {};

}  // namespace tavlex::test
