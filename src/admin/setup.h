// The two setup dialogs of the installation-wide settings: the system setup
// (ADMN_SYST, dialog "A_SYST") and the in-out setup (ADMN_TVLX, dialog
// "A_TVLX"), with the rules that turn stored values into the names the lists
// show and back.
#pragma once

#include <string>
#include <vector>

#include "store/env.h"
#include "util/result.h"

namespace tavlex::admin {

// --- names and values -----------------------------------------------------------

// The date formats in list order ("American" ...) and their codes ("US" ...).
const std::vector<std::string>& date_names();
std::string date_name(const std::string& code);  // "" for a code not in the list
std::string date_code(const std::string& name);  // "" for a name not in the list

const std::vector<std::string>& clock_names();         // "12 Hour", "24 Hour"
std::string clock_name(const std::string& MSYSTTIME);  // MSYSTTIME + " Hour"
std::string clock_code(const std::string& name);       // "12" for "12 Hour", else "24"

const std::vector<std::string>& absence_names();  // the sixteen items, "None" to "24 Hours"
std::string absence_name(double hours);
double absence_hours(const std::string& name);

const std::vector<std::string>& interval_names();  // the thirteen items, "None" to "90 Minutes"
std::string interval_name(int minutes);
int interval_minutes(const std::string& name);

// --- the system setup -------------------------------------------------------------

struct SystSetup {
  std::string name;
  bool acty = false, errs = false, open = false, buff = false, umtr = false;
  std::string date;   // a name of date_names(), or "" for no selection
  std::string clock;  // "12 Hour" or "24 Hour" (or whatever MSYSTTIME gave)
  bool admn = false, alta = false;
  friend bool operator==(const SystSetup&, const SystSetup&) = default;
};

SystSetup syst_setup_values(const ProgramState& st);

// Dialog "A_SYST": edits the values; true only when confirmed with 901.
class SystSetupDialog {
 public:
  virtual ~SystSetupDialog() = default;
  virtual bool run(SystSetup& values) = 0;
};

// The system setup. Refuses a person without the administrator right (Denied).
// Called with every table closed; leaves every table closed. When the record
// could not be opened (InUse) or locked (Locked), the error is in the result
// (the dialog shows nothing; the tools report it) and nothing has changed.
Status ADMN_SYST(Env& env, SystSetupDialog& dialog);

// --- the in-out setup ---------------------------------------------------------------

struct TvlxSetup {
  bool autoin = false, home = false, full = false;
  std::string absence;   // a name as absence_name() gives it
  std::string interval;  // a name as interval_name() gives it
  friend bool operator==(const TvlxSetup&, const TvlxSetup&) = default;
};

TvlxSetup tvlx_setup_values(const ProgramState& st);

// Dialog "A_TVLX": edits the values; true only when confirmed with 901.
class TvlxSetupDialog {
 public:
  virtual ~TvlxSetupDialog() = default;
  virtual bool run(TvlxSetup& values) = 0;
};

// The in-out setup. Refuses a person without the administrator right; other
// results as for ADMN_SYST.
Status ADMN_TVLX(Env& env, TvlxSetupDialog& dialog);

}  // namespace tavlex::admin
