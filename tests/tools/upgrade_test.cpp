// tavlexctl DATADIR upgrade, run as a program.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "store/old_tables.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace tavlex {
namespace {

namespace fs = std::filesystem;

// Thin wrapper over run_program. err is optional.
int tavlexctl(const std::vector<std::string>& args, std::string* out, std::string* err = nullptr) {
  return test::run_program(test::bin_path("tavlexctl"), args, out, err);
}

// Reports whether part occurs anywhere in text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The conversion prints a percentage line per table and ends with the new version. A second run
// says there is nothing to do. It must also leave every file's modification time as it was; a file
// that appeared only after the snapshot would be compared against a default time and fail.
TEST(CtlUpgrade, ConvertsPrintingProgressThenHasNothingToDo) {
  test::TempDir dir;
  test::OldData d;
  test::write_old_tables(dir.str(), d);
  std::string out, err;
  ASSERT_EQ(tavlexctl({dir.str(), "upgrade"}, &out, &err), 0) << err;
  for (const char* line : {"SYST.DB 0%\nSYST.DB 100%\n", "USER.DB 0%\nUSER.DB 33%\nUSER.DB 66%\nUSER.DB 100%\n",
                           "ERRS.DB 0%\n", "The data is now version 1.30.\n"})
    EXPECT_TRUE(has(out, line)) << out;
  EXPECT_TRUE(test::converted_correctly(dir.str(), d));

  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::directory_iterator(dir.path())) before[e.path().filename()] = e.last_write_time();
  ASSERT_EQ(tavlexctl({dir.str(), "upgrade"}, &out), 0);
  EXPECT_EQ(out, "The data is current (version 1.30): nothing to do.\n");
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(before[e.path().filename()], e.last_write_time()) << e.path();
}

TEST(CtlUpgrade, ResumesAnInterruptedConversionAndSaysSo) {
  test::TempDir dir;
  test::OldData d;
  d.people = 9;
  test::write_old_tables(dir.str(), d);
  // The worker is stopped after the fourth USER.DB record and must end with 128 + 9, the status of
  // a death by signal 9. The run that follows finishes the job and names the table it found half
  // done.
  ASSERT_EQ(test::run_program(test::bin_path("upgrade_worker"), {dir.str(), "--kill-after", "USER.DB:4"}), 128 + 9);
  std::string out, err;
  ASSERT_EQ(tavlexctl({dir.str(), "upgrade"}, &out, &err), 0) << err;
  EXPECT_TRUE(has(out, "SYST.DB 100%\n")) << out;
  EXPECT_TRUE(has(out, "interrupted while converting USER.DB")) << out;
  EXPECT_TRUE(test::converted_correctly(dir.str(), d));
}

TEST(CtlUpgrade, NoTablesIsAFailure) {
  test::TempDir dir;
  std::string out, err;
  EXPECT_EQ(tavlexctl({dir.str(), "upgrade"}, &out, &err), 1);
  // An empty directory fails with "no SYST.DB". A directory that does not exist also exits 1.
  EXPECT_TRUE(has(err, "no SYST.DB")) << err;
  EXPECT_EQ(tavlexctl({dir.file("nowhere"), "upgrade"}, &out, &err), 1);
}

}  // namespace
}  // namespace tavlex
