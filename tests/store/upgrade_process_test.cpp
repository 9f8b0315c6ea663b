// The upgrade killed dead (SIGKILL, as a power loss would stop it) at every
// kind of point, in a separate process; the next start resumes it and every
// live record of the old data is there exactly once, mapped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

struct KillPlan {
  const char* name;
  std::vector<std::vector<std::string>> kills;  // one worker run per entry, each killed
};

class UpgradeKilled : public ::testing::TestWithParam<KillPlan> {};

TEST_P(UpgradeKilled, NextStartResumesAndLosesNoRecord) {
  Board b(false);
  OldData d;
  d.people = 14;
  d.acty = 11;
  d.errs = 6;
  test::write_old_tables(b.dir.str(), d);

  for (const auto& kill : GetParam().kills) {
    std::vector<std::string> args = {b.dir.str()};
    args.insert(args.end(), kill.begin(), kill.end());
    std::string out;
    ASSERT_EQ(test::run_program(test::bin_path("upgrade_worker"), args, &out), 128 + 9) << out;
    // Every table's name still holds a whole table, and the journal says
    // where the conversion stands.
    for (const char* f : {kSystFile, kUserFile, kActyFile, kErrsFile}) EXPECT_TRUE(file_exists(b.path(f))) << f;
    EXPECT_TRUE(file_exists(b.path(kJournalFile)));
  }

  // The next start: the table check sees every table, the version check resumes.
  test::FakeMessageBoxes boxes;
  ASSERT_TRUE(recover_left_save(b.env, boxes).ok());
  AutoConvert dialog;
  ASSERT_TRUE(VER_CHEK(b.env, dialog, boxes).ok());
  EXPECT_EQ(dialog.shown, 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "info");
  EXPECT_NE(boxes.shown[0].text.find("has now been completed"), std::string::npos) << boxes.shown[0].text;
  EXPECT_TRUE(test::converted_correctly(b.dir.str(), d));
}

INSTANTIATE_TEST_SUITE_P(
    Points, UpgradeKilled,
    ::testing::Values(KillPlan{"SystSaved", {{"--kill-at", "SYST.DB saved"}}},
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
                               {{"--kill-after", "USER.DB:3"}, {"--kill-at", "USER.DB replaced"},
                                {"--kill-after", "ERRS.DB:2"}}}),
    [](const ::testing::TestParamInfo<KillPlan>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavlex::store
