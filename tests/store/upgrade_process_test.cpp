// The upgrade killed dead (SIGKILL, as a power loss would stop it) at every
// kind of point, in a separate process; the next start resumes it and every
// live record of the old data is there exactly once, mapped.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

#include "shell/store_steps.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/old_tables.h"
#include "store/tables.h"
#include "store/upgrade.h"
#include "support/board.h"
#include "support/process.h"

namespace tavlex::store {
namespace {

using test::Board;
using test::OldData;

class AutoConvert final : public VersionDialog, public VersionMeters {
 public:
  bool run(const std::function<void(VersionMeters&)>& convert) override {
    ++shown;
    convert(*this);
    return true;
  }
  void disable_buttons() override {}
  void set_meter(int, int) override {}
  int shown = 0;
};

// The rest of the start-up chain, not needed here.
struct NoSteps final : shell::StartupSteps {
  Status find_data_dir() override { return {}; }
  void N_READY() override {}
  void prepare_engine() override {}
  Status DBF_CHEK() override { return {}; }
  Status NTX_CHEK() override { return {}; }
  Status VER_CHEK() override { return {}; }
  Status SYS_CHEK() override { return {}; }
  void SYS_INIT() override {}
  Status GET_USER() override { return {}; }
  void INOUTINI() override {}
  void close_all_tables() override {}
  void BYE_USER() override {}
};

struct NoCreate final : DatabaseCheckDialog {
  bool ask_create(const std::vector<std::string>&) override {
    ADD_FAILURE() << "the table check offered to create a table";
    return false;
  }
};

struct KillPlan {
  const char* name;
  std::vector<std::vector<std::string>> kills;  // one worker run per entry, each killed
  friend void PrintTo(const KillPlan& p, std::ostream* os) { *os << p.name; }
};

// The file server of a test: one that keeps hard links, or one that keeps
// none (link() fails as on many SMB shares), for the worker and for the start
// that follows it.
enum class Links { Kept, None };
constexpr const char* kNoLinks = "fail:link:*:EPERM";

class UpgradeKilled : public ::testing::TestWithParam<std::tuple<KillPlan, Links>> {
 protected:
  void TearDown() override { set_fault(std::nullopt); }
};

TEST_P(UpgradeKilled, NextStartResumesAndLosesNoRecord) {
  const auto& [plan, links] = GetParam();
  Board b(false);
  OldData d;
  d.people = 14;
  d.acty = 11;
  d.errs = 6;
  test::write_old_tables(b.dir.str(), d);

  for (const auto& kill : plan.kills) {
    std::vector<std::string> args = {b.dir.str()};
    args.insert(args.end(), kill.begin(), kill.end());
    std::string out;
    test::RunOptions o;
    if (links == Links::None) o.env.push_back(std::string("TAVLEX_FAULT=") + kNoLinks);
    ASSERT_EQ(test::run_program(test::bin_path("upgrade_worker"), args, o, &out), 128 + 9) << out;
    // Every table's name still holds a whole table, but for the one whose
    // data SAVE.DB holds when the file server keeps no hard links; and the
    // journal says where the conversion stands.
    auto journal = read_upgrade_journal(b.st);
    ASSERT_TRUE(journal.ok() && journal->has_value());
    for (const char* f : {kSystFile, kUserFile, kActyFile, kErrsFile}) {
      if (file_exists(b.path(f))) continue;
      EXPECT_TRUE(links == Links::None && (*journal)->table == f && file_exists(b.path(kSaveFile))) << f;
    }
  }
  if (links == Links::None) set_fault(FaultPlan{FaultOp::Link, 0, EPERM, true});

  // The next start: the table check finds every table, the index check leaves
  // them alone, the version check resumes.
  test::FakeMessageBoxes boxes;
  NoSteps rest;
  NoCreate check;
  AutoConvert dialog;
  shell::StoreSteps steps(rest, b.env, check, dialog, boxes);
  ASSERT_TRUE(steps.DBF_CHEK().ok());
  ASSERT_TRUE(steps.NTX_CHEK().ok());
  ASSERT_TRUE(steps.VER_CHEK().ok()) << (boxes.shown.empty() ? "" : boxes.shown.back().text);
  EXPECT_EQ(dialog.shown, 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "info");
  EXPECT_NE(boxes.shown[0].text.find("has now been completed"), std::string::npos) << boxes.shown[0].text;
  EXPECT_TRUE(test::converted_correctly(b.dir.str(), d));
}

INSTANTIATE_TEST_SUITE_P(
    Points, UpgradeKilled,
    ::testing::Combine(::testing::Values(KillPlan{"SystSaved", {{"--kill-at", "SYST.DB saved"}}},
                                         KillPlan{"SystReplaced", {{"--kill-at", "SYST.DB replaced"}}},
                                         KillPlan{"UserSaved", {{"--kill-at", "USER.DB saved"}}},
                                         KillPlan{"UserMidCopy", {{"--kill-after", "USER.DB:5"}}},
                                         KillPlan{"UserCopied", {{"--kill-at", "USER.DB copied"}}},
                                         KillPlan{"UserReplaced", {{"--kill-at", "USER.DB replaced"}}},
                                         KillPlan{"UserIndexed", {{"--kill-at", "USER.DB indexed"}}},
                                         KillPlan{"UserErased", {{"--kill-at", "USER.DB erased"}}},
                                         KillPlan{"ActyMidCopy", {{"--kill-after", "ACTY.DB:1"}}},
                                         KillPlan{"ErrsErased", {{"--kill-at", "ERRS.DB erased"}}},
                                         // Killed again while resuming, at an earlier and a later table.
                                         KillPlan{"TwiceWhileResuming",
                                                  {{"--kill-after", "USER.DB:3"},
                                                   {"--kill-at", "USER.DB replaced"},
                                                   {"--kill-after", "ERRS.DB:2"}}}),
                       ::testing::Values(Links::Kept, Links::None)),
    [](const ::testing::TestParamInfo<std::tuple<KillPlan, Links>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Links::None ? "WithoutHardLinks" : "");
    });

}  // namespace
}  // namespace tavlex::store
