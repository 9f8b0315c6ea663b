// tavlexctl DATADIR upgrade: the data version check and the conversion of
// older tables, without a window: the answer to the upgrade dialog is
// "convert". An interrupted conversion is resumed.
#include "store/upgrade.h"

#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "env.h"
#include "store/file.h"
#include "store/tables.h"

namespace tavlex::ctl {
namespace {

// Converts at once and prints each table's meter in steps of ten.
class ConsoleConvert final : public store::VersionDialog, public store::VersionMeters {
 public:
  // The dialog never appears: run marks that a conversion was asked for, then calls the conversion
  // at once with this object as its meters and returns true, which is the "Convert" answer.
  bool run(const std::function<void(store::VersionMeters&)>& convert) override {
    ran = true;
    convert(*this);
    return true;
  }
  void disable_buttons() override {}
  void set_meter(int id, int value) override {
    // Only meter ids 101 to 104 are printed; id - 101 picks both the slot in last_ and the entry
    // of board_tables() whose file name is shown.
    if (id < 101 || id > 104) return;
    int& last = last_[id - 101];
    // 0 and 100 always pass this test, and other values pass only when their tens digit differs
    // from the last printed value: with last 23, a 27 is skipped and a 31 is printed.
    if (value != 0 && value != 100 && value / 10 == last / 10) return;
    // A repeated 100 is printed only once, but a meter set back to 0 prints its 0 again.
    if (value == last && value != 0) return;
    last = value;
    std::printf("%s %d%%\n", store::board_tables()[static_cast<std::size_t>(id - 101)].file, value);
    std::fflush(stdout);
  }
  bool ran = false;

 private:
  // The last value printed for each meter, indexed by id - 101.
  int last_[4] = {-1, -1, -1, -1};
};

int run_upgrade(const std::string& datadir, Args& args) {
  if (!args.finish("upgrade")) return usage("upgrade", "");
  std::error_code ec;
  if (!std::filesystem::is_directory(datadir, ec)) return fail("no such directory: " + datadir);
  CtlEnv ctl(datadir);
  StderrBoxes boxes(false, true);
  // A failure here, already reported through boxes, ends the command before any version check.
  if (!store::recover_left_save(ctl.env, boxes)) return kFailure;
  // A missing SYST.DB is an error only when no upgrade is pending, so a pending conversion
  // proceeds without it.
  if (!store::upgrade_pending(ctl.st) && !store::file_exists(ctl.st.data_file(store::kSystFile)))
    return fail("no SYST.DB in " + datadir + " (tavlexctl DATADIR init creates the tables)");
  ConsoleConvert convert;
  if (!store::VER_CHEK(ctl.env, convert, boxes)) return kFailure;
  // ran stays false when VER_CHEK never calls run, and the data is then reported current.
  if (!convert.ran)
    std::printf("The data is current (version %s): nothing to do.\n", store::kDataVersion);
  else
    std::printf("The data is now version %s.\n", store::kDataVersion);
  return kOk;
}

const Registrar reg({"upgrade", "DATADIR upgrade",
                     "Converts tables written by an older version to the current layout (data\n"
                     "version 1.30), as the upgrade dialog does after \"Convert\", printing each\n"
                     "table's progress; resumes a conversion that was interrupted. Does nothing when\n"
                     "the data is current. No other workstation may have the tables open.",
                     &run_upgrade});

}  // namespace
}  // namespace tavlex::ctl
