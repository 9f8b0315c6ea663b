/*
 * Tests MAIN's start-up sequence and the helpers around it, using fakes in place of the real steps
 * and main window. FakeSteps and FakeFrame append to one shared call list, so a single vector
 * records the whole order: the checks, the main window, then the closing steps. FakeSteps can be
 * told to fail at a named step or to hand INOUTINI a status letter. The other tests cover
 * set_paths, the version text and how StatusIcon follows a status letter.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/about.h"
#include "util/version.h"

namespace tavlex::shell {
namespace {

// Records every step; `fail_at` names the step that shows its message and ends
// the program.
struct FakeSteps : StartupSteps {
  // Both find_data_dir and INOUTINI write into this state, so each test reads back what MAIN
  // itself would see.
  ProgramState& st;
  std::vector<std::string> calls;
  std::string fail_at;
  std::string status_in_record;  // what INOUTINI finds; empty: no record

  explicit FakeSteps(ProgramState& s) : st(s) {}
  // Records the step and, when it is the one named in fail_at, also records its message and
  // returns a Cancelled error. Step names are never empty, so the default empty fail_at makes
  // every step succeed.
  Status step(const std::string& name) {
    calls.push_back(name);
    if (name == fail_at) {
      calls.push_back("message of " + name);
      return make_error(ErrorCode::Cancelled, name);
    }
    return {};
  }
  Status find_data_dir() override {
    Status s = step("find_data_dir");
    // The path is set only on success, so a path of "/srv/configured" proves it came from this
    // step and not from the program's location.
    if (s) st.MDATAPATH = "/srv/configured";
    return s;
  }
  void N_READY() override { calls.push_back("N_READY"); }
  void prepare_engine() override { calls.push_back("prepare_engine"); }
  Status DBF_CHEK() override { return step("DBF_CHEK"); }
  Status NTX_CHEK() override { return step("NTX_CHEK"); }
  Status VER_CHEK() override { return step("VER_CHEK"); }
  Status SYS_CHEK() override { return step("SYS_CHEK"); }
  void SYS_INIT() override { calls.push_back("SYS_INIT"); }
  Status GET_USER() override { return step("GET_USER"); }
  void INOUTINI() override {
    calls.push_back("INOUTINI");
    // With an empty status_in_record, CMYSTAT keeps whatever value MAIN already gave it.
    if (!status_in_record.empty()) st.shell.CMYSTAT = status_in_record;
  }
  void close_all_tables() override { calls.push_back("close_all_tables"); }
  void BYE_USER() override { calls.push_back("BYE_USER"); }
};

// Shares the steps' call list, so "main window" falls between INOUTINI and close_all_tables. The
// default-constructed outcome means the window runs normally.
struct FakeFrame : MainFrame {
  std::vector<std::string>& calls;
  StatusIcon& icon;
  std::string icon_when_shown;
  bool control = false;
  Status outcome;
  FakeFrame(std::vector<std::string>& c, StatusIcon& i) : calls(c), icon(i) {}
  Status run(bool status_control) override {
    calls.push_back("main window");
    // Captured at the moment the window runs, which shows that the icon was set before the window
    // appeared and not afterwards.
    icon_when_shown = icon.name();
    control = status_control;
    return outcome;
  }
};

// Members are built in declaration order: st before steps, which holds a reference to it, and
// steps before frame, which binds steps.calls.
struct Startup : ::testing::Test {
  ProgramState st;
  FakeSteps steps{st};
  StatusIcon icon;
  FakeFrame frame{steps.calls, icon};
  Ending start(std::vector<std::string> args = {}) {
    return MAIN(st, "/opt/tavlex/bin/tavlex", args, steps, frame, icon);
  }
};

TEST_F(Startup, RunsTheChainInOrderThenTheWindowThenTheClosingStep) {
  // A data directory given on the command line means find_data_dir is never called, so it is
  // missing from the expected list.
  EXPECT_EQ(start({"/srv/inout"}), Ending::Normal);
  const std::vector<std::string> expected = {"N_READY",  "prepare_engine", "DBF_CHEK",         "NTX_CHEK",
                                             "VER_CHEK", "SYS_CHEK",       "SYS_INIT",         "GET_USER",
                                             "INOUTINI", "main window",    "close_all_tables", "BYE_USER"};
  EXPECT_EQ(steps.calls, expected);
  EXPECT_EQ(st.MDATAPATH, "/srv/inout");

  // A window that cannot be put together ends the program as a failure, the
  // closing step still run for the person signed on.
  steps.calls.clear();
  frame.outcome = make_error(ErrorCode::NotFound, "no procedure registered for ROLLCALL");
  EXPECT_EQ(start({"/srv/inout"}), Ending::WindowFailed);
  EXPECT_EQ(steps.calls, expected);
}

TEST_F(Startup, WithoutADataDirectoryTheConfiguredOrChosenOneComesFirst) {
  // An argument of spaces only counts as no data directory.
  EXPECT_EQ(start({"  "}), Ending::Normal);
  ASSERT_GE(steps.calls.size(), 2u);
  EXPECT_EQ(steps.calls[0], "find_data_dir");
  EXPECT_EQ(steps.calls[1], "N_READY");
  EXPECT_EQ(st.MDATAPATH, "/srv/configured") << "never the program's own directory";
}

TEST_F(Startup, AFailingStepEndsTheProgramWithItsMessageAndNothingAfterIt) {
  for (std::string failing : {"find_data_dir", "DBF_CHEK", "NTX_CHEK", "VER_CHEK", "SYS_CHEK", "GET_USER"}) {
    SCOPED_TRACE(failing);
    steps.calls.clear();
    steps.fail_at = failing;
    // No arguments, so find_data_dir runs first and can itself be the failing step.
    EXPECT_EQ(start(), Ending::StartupEnded);
    ASSERT_GE(steps.calls.size(), 2u);
    // The failing step's own message is the last thing that happens: no main
    // window, no closing step, no BYE_USER.
    EXPECT_EQ(steps.calls.back(), "message of " + failing);
    if (failing == "find_data_dir") {
      EXPECT_EQ(steps.calls.size(), 2u) << "not even N_READY runs";
    }
  }
}

TEST_F(Startup, StatusIconIsTheOwnStatusFromTheFirstMomentTheWindowIsShown) {
  struct Case {
    std::string in_record;
    std::string icon;
    bool control;
  };
  // An empty record status means INOUTINI found no record: CMYSTAT keeps "I".
  for (const Case& c : {Case{"O", "LOGO_O", true}, Case{"U", "LOGO_U", true}, Case{"I", "LOGO_I", true},
                        Case{"", "LOGO_I", true}, Case{"X", "LOGO", false}}) {
    SCOPED_TRACE(c.in_record);
    // Each case gets its own state, steps, icon and frame, so no status letter or icon name
    // carries over from the previous case.
    ProgramState fresh;
    FakeSteps s{fresh};
    s.status_in_record = c.in_record;
    StatusIcon i;
    FakeFrame f{s.calls, i};
    ASSERT_EQ(MAIN(fresh, "/opt/tavlex/tavlex", {}, s, f, i), Ending::Normal);
    EXPECT_EQ(f.icon_when_shown, c.icon);
    EXPECT_EQ(f.control, c.control);
  }
}

TEST(Paths, ProgramAndDataDirectories) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string main_path;
    std::string data_path;
  };
  for (const Case& c : {
           // MMAINPATH is the directory part of the program path, and the data path is the first
           // argument with its spaces trimmed. Further arguments are ignored, and a program at the
           // root gives "/".
           Case{"/opt/Tavlex/bin/tavlex", {}, "/opt/Tavlex/bin", ""},
           Case{"/opt/tavlex/tavlex", {"  /srv/InOut  "}, "/opt/tavlex", "/srv/InOut"},
           Case{"/opt/tavlex/tavlex", {"   "}, "/opt/tavlex", ""},
           Case{"/opt/tavlex/tavlex", {"/srv/a", "/srv/b"}, "/opt/tavlex", "/srv/a"},
           Case{"/tavlex", {}, "/", ""},
       }) {
    SCOPED_TRACE(c.program);
    ProgramState st;
    set_paths(st, c.program, c.args);
    EXPECT_EQ(st.MMAINPATH, c.main_path);
    EXPECT_EQ(st.MDATAPATH, c.data_path);
  }
  ProgramState st;
  set_paths(st, "/opt/tavlex/tavlex", {" /srv/inout "});
  EXPECT_EQ(st.data_file("USER.DB"), "/srv/inout/USER.DB");
}

// rfind(x, 0) returns 0 only when the text starts with x, so this is a prefix check. The trailing
// space stops version "1.2" from matching text that begins "1.20".
TEST(Version, TheVersionBoxShowsTheBuildsVersion) {
  // "tavlex --version" prints the version box's text, "tavlexctl --version"
  // and the package the build's project version: they must agree.
  EXPECT_EQ(std::string(kVersionText).rfind(std::string(util::kProgramVersion) + " ", 0), 0u) << kVersionText;
}

// Only a letter that maps to a picture changes the name and calls the on_change callback once.
// That is why "?" adds nothing to shown.
TEST(StatusIconUpdate, FollowsTheStatusLetterAndTellsTheWindow) {
  StatusIcon icon;
  std::vector<std::string> shown;
  icon.on_change([&](const std::string& name) { shown.push_back(name); });
  icon.update("O");
  icon.update("?");  // anything else leaves the picture as it was
  icon.update("U");
  EXPECT_EQ(icon.name(), "LOGO_U");
  EXPECT_EQ(shown, (std::vector<std::string>{"LOGO_O", "LOGO_U"}));
}

}  // namespace
}  // namespace tavlex::shell
