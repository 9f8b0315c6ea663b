// Building the listing's table side, sort, find, the incremental search and
// going to the signed-on person.
#include "listing_fixture.h"
#include "support/process.h"

namespace tavlex::test {
namespace {

class ListingNavigation : public ListingFixture {
 protected:
  // BAKER is out and SMITH unavailable; everyone else is in, so the status order starts with
  // BAKER.
  void SetUp() override { add({{"ADAMS"}, {"BAKER", "O"}, {"SMALL"}, {"SMITH", "U"}, {"SNOW"}, {"WHITE"}}); }
  void key(char c) { logic.KEYSEEK(static_cast<unsigned char>(c)); }
};

// Lowercase "smith" still finds SMITH; "SMJ" lands on the next name, SNOW; a name past the last
// one, or MSYSTHOME off, leaves the listing at the top of its order (ADAMS by name, BAKER by
// status).
TEST_F(ListingNavigation, OpensOnTheSignedOnPersonOrAtTheTop) {
  struct Case {
    std::string me;
    bool home;
    int sort;
    std::string expected;
  };
  for (const Case& c : {Case{"smith", true, 1, "SMITH"}, Case{"SMJ", true, 1, "SNOW"},  // the next name
                        Case{"ZZZ", true, 1, "ADAMS"}, Case{"ZZZ", true, 2, "BAKER"},   // where it was opened
                        Case{"SMITH", false, 1, "ADAMS"}, Case{"SMITH", false, 2, "BAKER"}}) {
    SCOPED_TRACE(c.me + (c.home ? " home " : " top ") + std::to_string(c.sort));
    b.st.user.MUSERNAME = c.me;
    b.st.settings.MSYSTHOME = c.home;
    b.st.user.MUSERSORT = c.sort;
    open();
    EXPECT_EQ(current(), c.expected);
    EXPECT_EQ(b.db.index_ord(), c.sort);
  }
}

TEST_F(ListingNavigation, TableHeldExclusivelyIsAFileAccessError) {
  // The worker reports "ready" only once it holds USER.DB exclusively, so waiting for that line
  // makes sure open_table meets the lock.
  Process holder(bin_path("board_worker"), {b.dir.str(), "hold-open", "USER.DB", "exclusive", "30"});
  ASSERT_TRUE(holder.wait_for_line("ready"));
  Status s = logic.open_table();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "File Access Error: USER.DB");
}

TEST_F(ListingNavigation, SortTogglesTheOrderAndTitleAndKeepsTheRow) {
  b.st.settings.MSYSTHOME = false;
  open();
  key('S');
  key('N');
  ASSERT_EQ(current(), "SNOW");
  // The log is cleared so that front and back refer only to this sort.
  screen.calls.clear();
  logic.INOUTSRT();
  EXPECT_EQ(b.st.user.MUSERSORT, 2);
  EXPECT_EQ(b.st.shell.CMSG, "Sorted by Status");
  EXPECT_EQ(screen.title, "Sorted by Status");
  EXPECT_EQ(b.db.index_ord(), 2);
  EXPECT_EQ(current(), "SNOW");
  EXPECT_EQ(b.st.shell.CSEEK, "SN");  // sorting leaves the search text alone
  logic.INOUTSRT();
  EXPECT_EQ(b.st.user.MUSERSORT, 1);
  EXPECT_EQ(screen.title, "Sorted by Name");
  EXPECT_EQ(screen.calls.front(), "timer off");
  EXPECT_EQ(screen.calls.back(), "timer on");
}

// The search always matches on names, even while the listing is sorted by status, and a key that
// finds no name is dropped from the text.
TEST_F(ListingNavigation, IncrementalSearch) {
  b.st.settings.MSYSTHOME = false;
  b.st.user.MUSERSORT = 2;
  open();
  key('S');
  key('M');
  EXPECT_EQ(b.st.shell.CSEEK, "SM");
  EXPECT_EQ(current(), "SMALL");
  EXPECT_EQ(b.db.index_ord(), 2);  // the listing's own order stays
  key('Z');                        // no SMZ: the text and the highlight stay
  EXPECT_EQ(b.st.shell.CSEEK, "SM");
  EXPECT_EQ(current(), "SMALL");
  key('I');
  EXPECT_EQ(current(), "SMITH");
  // Key 8 removes the last character and moves back to the match for "SM".
  logic.KEYSEEK(8);
  EXPECT_EQ(b.st.shell.CSEEK, "SM");
  EXPECT_EQ(current(), "SMALL");

  struct Case {
    const char* what;
    int key;
    bool ctrl;
  };
  // Each of these keys clears the search text but leaves the highlighted row where it was.
  for (const Case& c : {Case{"space", 32, false}, Case{"Ctrl+S", 'S', true}, Case{"an arrow", 38, false},
                        Case{"a function key", 113, false}}) {
    SCOPED_TRACE(c.what);
    key('S');
    ASSERT_FALSE(b.st.shell.CSEEK.empty());
    const std::string before = current();
    screen.ctrl = c.ctrl;
    logic.KEYSEEK(c.key);
    screen.ctrl = false;
    EXPECT_EQ(b.st.shell.CSEEK, "");
    EXPECT_EQ(current(), before);
  }

  key('W');
  ASSERT_EQ(current(), "WHITE");
  // An empty search goes to the first name, ADAMS, not to the first row of the status order
  // (BAKER).
  logic.KEYSEEK(8);  // back to nothing: the first name
  EXPECT_EQ(b.st.shell.CSEEK, "");
  EXPECT_EQ(current(), "ADAMS");
  key('1');  // no name begins with a digit
  EXPECT_EQ(b.st.shell.CSEEK, "");
  EXPECT_EQ(current(), "ADAMS");
}

TEST_F(ListingNavigation, FindLandsOnTheNextNameAndStaysPastTheLast) {
  b.st.settings.MSYSTHOME = false;
  open();
  struct Case {
    std::optional<std::string> typed;
    std::string expected;
    std::string told;  // in the message bar
  };
  // The cases run in sequence, each starting where the previous one left off: "SMZ" falls back to
  // the next name, "ZZZ" is past the last name and so stays on SNOW, a cancel or all blanks
  // changes nothing, and " BAK " is trimmed before the lookup.
  for (const Case& c :
       {Case{"SMI", "SMITH", ""}, Case{"SMZ", "SNOW", "No name starts with \"SMZ\": the listing shows the next name."},
        Case{"ZZZ", "SNOW", "No name starts with \"ZZZ\"."}, Case{std::nullopt, "SNOW", ""}, Case{"   ", "SNOW", ""},
        Case{" BAK ", "BAKER", ""}}) {
    SCOPED_TRACE(c.typed.value_or("<cancel>"));
    // A search text is left in place before each find to show that every find clears it, whatever
    // the result.
    b.st.shell.CSEEK = "X";
    screen.find_answer = c.typed;
    screen.told.clear();
    logic.INOUTFND();
    EXPECT_EQ(current(), c.expected);
    EXPECT_EQ(b.st.shell.CSEEK, "");
    EXPECT_EQ(screen.told, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
  }
}

TEST_F(ListingNavigation, GoesToTheSignedOnPerson) {
  b.st.settings.MSYSTHOME = false;
  b.st.user.MUSERSORT = 2;
  open();
  b.st.shell.CSEEK = "AD";
  // The name arrives padded to 64 characters and still matches SNOW; the status sort order is
  // kept.
  logic.INOUTHME(util::padr("SNOW", 64));
  EXPECT_EQ(current(), "SNOW");
  EXPECT_EQ(b.st.shell.CSEEK, "");
  EXPECT_EQ(b.db.index_ord(), 2);
  logic.INOUTHME("ZZZ");  // past the last name: stays
  EXPECT_EQ(current(), "SNOW");
}

TEST_F(ListingNavigation, GetColsTakesTheListingsWidths) {
  open();
  logic.GET_COLS();
  EXPECT_EQ((std::vector<int>{b.st.user.MUSERCOL1, b.st.user.MUSERCOL2, b.st.user.MUSERCOL3, b.st.user.MUSERCOL4,
                              b.st.user.MUSERCOL5, b.st.user.MUSERCOL6}),
            screen.widths);
}

}  // namespace
}  // namespace tavlex::test
