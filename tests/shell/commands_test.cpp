/*
 * Drives run_command on a Shell wired to fakes that append each listing, timer, screen and
 * procedure call to one shared Log, then compares the call sequence a menu item produces. The
 * fixture registers six procedures, so items that reach an unregistered one exercise the error
 * Status path. Procedures::complete is checked before and after every procedure is set.
 * Administration items need MUSERADMN and wrap their procedure in a close-and-rebuild of the
 * listing, while print, preferences and the version box pause the timer instead. The menu
 * resources are checked against the command table for both menus.
 */
#include "shell/commands.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "shell/about.h"
#include "shell/menus.h"

namespace tavlex::shell {
namespace {

// One log of everything the listing, the screen and the
// procedures are asked to do, in order.
struct Log {
  std::vector<std::string> calls;
};

// Serves as both the Listing and the status controls the Shell takes; redraw_seek logs CSEEK as it
// stands, which shows whether the command cleared it first.
struct FakeListing : Listing, status::ListingControls {
  Log& log;
  ProgramState& st;
  explicit FakeListing(Log& l, ProgramState& s) : log(l), st(s) {}
  void INOUTLST(bool update) override { log.calls.push_back(update ? "INOUTLST(true)" : "INOUTLST(false)"); }
  void INOUTTMR(bool run) override { log.calls.push_back(run ? "timer on" : "timer off"); }
  void GET_COLS() override { log.calls.push_back("GET_COLS"); }
  void discard_timer() override { log.calls.push_back("discard timer"); }
  void redraw_seek() override { log.calls.push_back("redraw seek '" + st.shell.CSEEK + "'"); }
  void close() override { log.calls.push_back("close listing"); }
  void focus() override { log.calls.push_back("focus"); }
};

struct FakeScreen : Screen {
  Log& log;
  AboutTexts about;
  explicit FakeScreen(Log& l) : log(l) {}
  void open_help_index() override { log.calls.push_back("help index"); }
  // Keeps the texts it was given so the version test can read them after the box is shown.
  void show_about(const AboutTexts& t) override {
    about = t;
    log.calls.push_back("about box");
  }
  void close_main_window() override { log.calls.push_back("close main window"); }
};

struct Commands : ::testing::Test {
  Log log;
  ProgramState st;
  util::NullEventPump pump;
  FakeListing listing{log, st};
  FakeScreen screen{log};
  Procedures procs;
  Status ran;  // what the last command gave back
  // The last argument closes all tables; it logs too, so its place between closing the listing and
  // running the procedure is checked.
  Shell sh{st, pump, listing, listing, procs, screen, [this] { log.calls.push_back("close all tables"); }};

  Commands() {
    // Only these six are registered; any other procedure a command reaches, such as ADMN_ACTY for
    // 303 or INOUTFND for 106, has none.
    for (Procedure p : {Procedure::INOUTUSR, Procedure::MAINPRINT, Procedure::ROLLCALL, Procedure::USER_DISP,
                        Procedure::ADMN_SYST, Procedure::ADMN_SUMM})
      procs.set(p, [this, p] { log.calls.push_back(procedure_name(p)); });
  }
  std::vector<std::string> run(int item) {
    // Clearing first keeps each returned list to the calls of one command.
    log.calls.clear();
    ran = run_command(sh, item);
    return log.calls;
  }
};

using Calls = std::vector<std::string>;

TEST_F(Commands, AdministrationClosesTheListingRunsTheProcedureAndRebuildsIt) {
  st.user.MUSERADMN = true;
  st.shell.CSEEK = "SMI";
  // CSEEK is emptied before GET_COLS saves the widths, and the listing is rebuilt with
  // INOUTLST(false) after the procedure.
  EXPECT_EQ(run(301), (Calls{"discard timer", "redraw seek ''", "GET_COLS", "close listing", "close all tables",
                             "ADMN_SYST", "INOUTLST(false)"}));
  EXPECT_EQ(st.shell.CSEEK, "");
  EXPECT_TRUE(ran.ok());
  // A procedure without its registration still gets the same frame, so that
  // the listing comes back; the fault is the command's error, not a box.
  EXPECT_EQ(run(303), (Calls{"discard timer", "redraw seek ''", "GET_COLS", "close listing", "close all tables",
                             "INOUTLST(false)"}));
  ASSERT_FALSE(ran.ok());
  EXPECT_NE(ran.error().message.find("ADMN_ACTY"), std::string::npos) << ran.error().message;
}

TEST_F(Commands, APersonWithoutRightsCannotRunAdministration) {
  st.user.MUSERADMN = false;
  // Without the rights every administration item from 301 to 308 does nothing at all, not even
  // pausing the timer.
  for (int item = 301; item <= 308; ++item) EXPECT_TRUE(run(item).empty()) << item;
}

TEST_F(Commands, PrintAndPreferencesPauseTheTimerAroundTheirProcedure) {
  EXPECT_EQ(run(109), (Calls{"timer off", "MAINPRINT", "timer on", "focus"}));
  EXPECT_EQ(run(110), (Calls{"timer off", "ROLLCALL", "timer on", "focus"}));
  EXPECT_EQ(run(201), (Calls{"timer off", "GET_COLS", "USER_DISP", "timer on", "focus"}));
}

TEST_F(Commands, ExitKeepsTheColumnWidthsThenClosesListingAndWindow) {
  EXPECT_EQ(run(501), (Calls{"GET_COLS", "close listing", "close main window"}));
  EXPECT_EQ(run(401), (Calls{"help index", "focus"}));
}

// Every procedure is registered before the board is built (Procedures::complete
// names the missing ones); one that is not anyway is a fault of the program,
// an error value that names it, never a message to the person.
TEST_F(Commands, AProcedureWithoutItsRegistrationIsAnErrorNotAMessage) {
  EXPECT_EQ(run(102), (Calls{"INOUTUSR"}));
  EXPECT_TRUE(ran.ok());
  EXPECT_EQ(run(106), Calls{});
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().message, "no procedure registered for INOUTFND");

  const Status complete = procs.complete();
  ASSERT_FALSE(complete.ok());
  // rfind at position 0 checks that the message begins with this list of missing names.
  EXPECT_EQ(complete.error().message.rfind("no procedure registered for INOUTMAN, INOUTQIK, INOUTHME, ", 0), 0u)
      << complete.error().message;
  for (int p = 0; p < kProcedureCount; ++p) procs.set(static_cast<Procedure>(p), [] {});
  EXPECT_TRUE(procs.complete().ok());
}

TEST_F(Commands, VersionBoxPausesTheTimerAndShowsTheInstallation) {
  // The name is padded to 64 characters with spaces; the box must show it without them.
  st.user.MUSERNAME = "JANE SMITH" + std::string(54, ' ');
  st.MDATAPATH = "/srv/inout";
  st.shell.CSEEK = "JA";
  EXPECT_EQ(run(402), (Calls{"timer off", "redraw seek ''", "about box", "focus", "timer on"}));
  EXPECT_EQ(screen.about.title, "Tavlex Network In-Out Tracking System");
  EXPECT_EQ(screen.about.version, "1.30 dated 06/06/95");
  EXPECT_EQ(screen.about.user, "JANE SMITH");
  EXPECT_EQ(screen.about.data_path, "/srv/inout");
  // The live figures vary, so only their shape is matched; resources_text is checked with fixed
  // numbers below.
  EXPECT_TRUE(std::regex_match(screen.about.resources,
                               std::regex(R"(\d{1,3}% \(System\)   \d{1,3}% \(GDI\)   \d{1,3}% \(User\))")))
      << screen.about.resources;
  EXPECT_EQ(resources_text({85, 78, 90}), "85% (System)   78% (GDI)   90% (User)");
}

TEST(CommandTable, MenusHoldTheirItemsAndEveryItemHasACommand) {
  // Items both menus hold; the administration menu adds 301 through 308.
  const std::set<int> common = {102, 103, 104, 105, 106, 107, 108, 109, 110, 201, 401, 402, 501};
  for (bool admin : {false, true}) {
    const MenuResource* menu = find_menu(menu_name(admin));
    ASSERT_NE(menu, nullptr);
    std::set<int> items;
    for (const auto& pd : menu->pulldowns)
      for (const auto& e : pd.entries)
        if (e.item) {
          // An item appearing twice in one menu fails, and each must map to a command.
          EXPECT_TRUE(items.insert(e.item).second) << "twice: " << e.item;
          ASSERT_NE(find_command(e.item), nullptr) << e.item;
        }
    std::set<int> expected = common;
    if (admin)
      for (int i = 301; i <= 308; ++i) expected.insert(i);
    EXPECT_EQ(items, expected) << menu->name;
    ASSERT_GE(menu->pulldowns.size(), 5u);
    EXPECT_TRUE(menu->pulldowns[4].window_list) << "the fifth pull-down lists the document windows";
  }
  EXPECT_EQ(find_menu("MENU_X"), nullptr);

  // The Exit button's message lacks the word Network that the menu's has.
  EXPECT_EQ(find_command(501)->message, "Exit the Tavlex Network In-Out Tracking System");
  EXPECT_EQ(find_command(501)->bar_message, "Exit the Tavlex In-Out Tracking System");
  EXPECT_EQ(find_command(103)->message, find_command(102)->message);
}

}  // namespace
}  // namespace tavlex::shell
