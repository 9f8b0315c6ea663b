// What a row of the listing shows, in which order, and the small rules of the
// listing's look and place.
#include "shell/listing_rows.h"

#include <functional>

#include "listing_fixture.h"
#include "store/file.h"

namespace tavlex::test {
namespace {

// 5 June 1995 is a Monday, which is why the date columns end in "Mon".
const util::Date kMonday = util::Date::from_ymd(1995, 6, 5);

class ListingRowsTest : public ListingFixture {};

TEST_F(ListingRowsTest, ColumnsFollowTheStatusClockAndDateFormat) {
  struct Case {
    const char* what;
    std::string clock, date;
    Person p;
    std::string picture, col3, col4, col5, col6;
  };
  // Times are slots of five minutes: 109 shows 09:00 AM, 110 shows 09:05, 145 shows 12:00 PM, 1
  // shows 00:00 AM and 288 shows 11:55 PM. A blank date or a zero time fills its part of the
  // column with spaces.
  const std::vector<Case> cases = {
      {"in hides old absence data",
       "12",
       "US",
       {"ANNA", "I", kMonday, 109, kMonday, 121, "Old", "Desk"},
       "GRN",
       "",
       "",
       "",
       ""},
      {"out on the 12-hour clock, American dates",
       "12",
       "US",
       {"BERT", "O", kMonday, 109, kMonday.add_days(1), 145, "Lunch", "Mobile"},
       "RED",
       "09:00 AM  06/05 Mon",
       "12:00 PM  06/06 Tue",
       "Lunch",
       "Mobile"},
      {"unavailable on the 24-hour clock",
       "24",
       "US",
       {"CARL", "U", kMonday, 109, kMonday, 110, "Meeting", ""},
       "YEL",
       "09:00     06/05 Mon",
       "09:05     06/05 Mon",
       "Meeting",
       ""},
      {"ANSI dates show year and month",
       "12",
       "AN",
       {"DORA", "O", kMonday, 1, kMonday, 288, "", ""},
       "RED",
       "00:00 AM  95.06 Mon",
       "11:55 PM  95.06 Mon",
       "",
       ""},
      {"blank status draws red",
       "12",
       "US",
       {"EMIL", "", {}, 0, {}, 0, "", ""},
       "RED",
       std::string(19, ' '),
       std::string(19, ' '),
       "",
       ""},
      {"unknown status draws red",
       "12",
       "US",
       {"FRED", "X", kMonday, 0, {}, 300, "", ""},
       "RED",
       std::string(8, ' ') + "  06/05 Mon",
       std::string(19, ' '),
       "",
       ""},
  };
  // Records build up across the cases, and each case is found again by its own name. Every table
  // is closed at the end of a case so that the next add starts from closed tables.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.st.settings.MSYSTTIME = c.clock;
    b.st.settings.MSYSTDATE = c.date;
    store::SYS_INIT(b.st);
    add({c.p});
    b.open_users();
    ASSERT_TRUE(b.db.seek(c.p.name));
    const shell::ListingRow row = shell::read_row(b.db, b.st);
    EXPECT_EQ(row.picture, c.picture);
    EXPECT_EQ(util::rtrim(row.text[1]), c.p.name);
    EXPECT_EQ(row.text[2], c.col3);
    EXPECT_EQ(row.text[3], c.col4);
    EXPECT_EQ(util::rtrim(row.text[4]), c.col5);
    EXPECT_EQ(util::rtrim(row.text[5]), c.col6);
    b.db.close_all();
  }
}

TEST_F(ListingRowsTest, RowsFollowTheControllingOrderAndLeaveThePointerAlone) {
  add({{"SNOW", "I"},
       {"ADAMS", "O", kMonday, 100, kMonday, 200},
       {"MILLS", "U", kMonday, 100, kMonday, 200},
       {"BLANK", ""},
       {"BAKER", "O", kMonday, 100, kMonday, 200}});
  open();
  shell::ListingRows rows(b.db, b.st, b.clock);
  auto names = [&] {
    std::vector<std::string> n;
    for (std::size_t i = 0; i < rows.size(); ++i) n.push_back(util::rtrim(rows.row(i).text[1]));
    return n;
  };
  // The pointer is put on the third record and another work area is selected, so the check below
  // shows that refresh gives back both.
  b.db.go_top();
  b.db.skip(2);
  const std::uint32_t here = b.db.recno();
  b.db.select(9);  // as while a log entry is written
  EXPECT_TRUE(rows.refresh(shell::ListingRows::Check::Now));
  EXPECT_EQ(names(), (std::vector<std::string>{"ADAMS", "BAKER", "BLANK", "MILLS", "SNOW"}));
  EXPECT_EQ(b.db.selected(), 9);
  b.db.select(1);
  EXPECT_EQ(b.db.recno(), here);

  // Another controlling order is read at once, even by a throttled check.
  b.db.set_order(2);  // by status: blank, out, unavailable, in
  EXPECT_TRUE(rows.refresh(shell::ListingRows::Check::Throttled));
  EXPECT_EQ(names(), (std::vector<std::string>{"BLANK", "ADAMS", "BAKER", "MILLS", "SNOW"}));
  EXPECT_EQ(b.db.recno(), here);
  // Asking for the row at index size() does not fail; it returns an empty row.
  EXPECT_TRUE(rows.row(rows.size()).text[1].empty());  // past the end: a blank row
}

// The rows are a copy: drawing them reads no file, a check with nothing
// changed costs the token's two reads at most (none while throttled), and
// another workstation's change is read at the first check after it.
TEST_F(ListingRowsTest, ReadAgainOnlyWhenTheTableChanged) {
  add({{"ANNA", "I"}, {"BERT", "I"}, {"CARL", "I"}});
  open();
  shell::ListingRows rows(b.db, b.st, b.clock);
  ASSERT_TRUE(rows.refresh(shell::ListingRows::Check::Now));
  ASSERT_EQ(rows.size(), 3u);
  const std::uint64_t reads = rows.reads();
  // Counts the file operations done inside f, measured through the store's I/O counters.
  const auto calls = [](const std::function<void()>& f) {
    const store::IoStats before = store::io_stats();
    f();
    return (store::io_stats() - before).total();
  };

  EXPECT_EQ(calls([&] {
              for (int paint = 0; paint < 10; ++paint)
                for (std::size_t i = 0; i < rows.size(); ++i) (void)rows.row(i);
            }),
            0u);
  // Right after a Now check, a throttled check does not touch the file at all.
  EXPECT_EQ(calls([&] { EXPECT_FALSE(rows.refresh(shell::ListingRows::Check::Throttled)); }), 0u);
  EXPECT_LE(calls([&] { EXPECT_FALSE(rows.refresh(shell::ListingRows::Check::Now)); }), 2u);
  // Once the interval has passed, a throttled check reads the change token again but, with nothing
  // changed, does not read the rows again; reads() stays the same.
  b.clock.advance_ms(shell::ListingRows::kCheckIntervalMs);
  EXPECT_LE(calls([&] { EXPECT_FALSE(rows.refresh(shell::ListingRows::Check::Throttled)); }), 2u);
  EXPECT_EQ(rows.reads(), reads);

  store::Session other;  // another workstation checks Anna out and deletes Carl
  ASSERT_TRUE(other.use(b.path(store::kUserFile), "DUSER", store::OpenMode::Shared));
  ASSERT_TRUE(other.ord_list_add(b.path(store::kUserN1File)).ok());
  ASSERT_TRUE(other.seek("ANNA") && other.rlock());
  (void)other.put_c("USERSTAT", "O");
  (void)other.put_c("COMMENTS", "Dentist");
  other.unlock();
  // The clock has not moved since the last check, so the other workstation's change is not seen
  // yet.
  EXPECT_FALSE(rows.refresh(shell::ListingRows::Check::Throttled));  // within the half second
  EXPECT_EQ(rows.row(0).picture, "GRN");
  b.clock.advance_ms(shell::ListingRows::kCheckIntervalMs);
  // generation() goes up when the rows are read again, so the window can tell that it needs to
  // redraw.
  const std::uint64_t generation = rows.generation();
  EXPECT_TRUE(rows.refresh(shell::ListingRows::Check::Throttled));
  EXPECT_GT(rows.generation(), generation);
  EXPECT_EQ(rows.row(0).picture, "RED");
  EXPECT_EQ(util::rtrim(rows.row(0).text[4]), "Dentist");

  ASSERT_TRUE(other.seek("CARL") && other.rlock());
  ASSERT_TRUE(other.delete_record().ok());
  other.unlock();
  EXPECT_TRUE(rows.refresh(shell::ListingRows::Check::Now));
  EXPECT_EQ(rows.size(), 2u);

  // A table opened anew is read again whatever its token says.
  rows.forget();
  EXPECT_TRUE(rows.refresh(shell::ListingRows::Check::Throttled));
  b.db.close_all();
  // With every table closed, a refresh still reports a change and leaves no rows.
  EXPECT_TRUE(rows.refresh(shell::ListingRows::Check::Now));  // no table: no rows
  EXPECT_EQ(rows.size(), 0u);
}

TEST(ListingLook, FontTablePlaceTitleAndSlotCheck) {
  // The face letter and style letter pick the font; an unknown face ("C") or style ("X") gives no
  // font at all.
  EXPECT_EQ(shell::font_for("A", "R", 12), (shell::FontSpec{"ARIAL", false, false, 12}));
  EXPECT_EQ(shell::font_for("A", "B", 9), (shell::FontSpec{"ARIAL", true, false, 9}));
  EXPECT_EQ(shell::font_for("T", "I", 10), (shell::FontSpec{"TIMES", false, true, 10}));
  EXPECT_FALSE(shell::font_for("C", "R", 12));
  EXPECT_FALSE(shell::font_for("A", "X", 12));

  // For a 640×480 screen with 16 as the third argument, the window sits 8 pixels in from the left
  // and right (632 = 640 − 8).
  const shell::WindowPlace p = shell::listing_place(640, 480, 16);
  EXPECT_EQ(p.top, 8);
  EXPECT_EQ(p.left, 8);
  EXPECT_EQ(p.bottom, 368);
  EXPECT_EQ(p.right, 632);

  EXPECT_EQ(shell::listing_title(2), "Sorted by Status");
  EXPECT_EQ(shell::listing_title(1), "Sorted by Name");

  const util::SlotTable twelve = util::build_slot_table("12");
  // The check accepts a partly typed time ("09:0") and an empty one, and rejects a time that is
  // not on the 12-hour clock ("13:00 PM").
  EXPECT_TRUE(shell::INOUTCHK("09:00 AM", twelve));
  EXPECT_FALSE(shell::INOUTCHK("13:00 PM", twelve));
  EXPECT_TRUE(shell::INOUTCHK("09:0", twelve));
  EXPECT_TRUE(shell::INOUTCHK("", twelve));
}

}  // namespace
}  // namespace tavlex::test
