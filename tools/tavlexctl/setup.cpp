// tavlexctl DATADIR setup [options]: the system setup and the in-out setup of
// the administration menu, driven by options instead of the two dialogs.
#include "admin/setup.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "admin_caller.h"
#include "commands.h"
#include "env.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

// The dialogs, answering with the values the options gave.
class ScriptedSyst final : public admin::SystSetupDialog {
 public:
  // Set by run_setup before the dialog is handed to ADMN_SYST. run applies it to the current
  // values and returns true, as if confirmed.
  std::function<void(admin::SystSetup&)> edit;
  bool run(admin::SystSetup& v) override {
    edit(v);
    return true;
  }
};
// The in-out counterpart, filled in the same way before ADMN_TVLX.
class ScriptedTvlx final : public admin::TvlxSetupDialog {
 public:
  std::function<void(admin::TvlxSetup&)> edit;
  bool run(admin::TvlxSetup& v) override {
    edit(v);
    return true;
  }
};

// An item of a setup list, named as the list names it (any case) or by the
// number it stands for. Empty when it is not one of the items.
std::string list_item(const std::vector<std::string>& items, const std::string& value,
                      const std::function<double(const std::string&)>& number) {
  // A name match ignores case and blanks around the value, so " 2 hours " finds "2 Hours".
  for (const std::string& item : items)
    if (util::upper(item) == util::upper(util::trim(value))) return item;
  char* end = nullptr;
  // Otherwise the value is read as a number and compared with number(item) for each item; the
  // first equal item wins.
  const double n = std::strtod(value.c_str(), &end);
  // strtod skips leading blanks but not trailing ones, so " 2" reaches the comparison while "2 "
  // is refused.
  if (value.empty() || *end != '\0') return {};
  for (const std::string& item : items)
    if (number(item) == n) return item;
  return {};
}

// One line per setting, key and value separated by a tab. The keys are the option names, and
// switches show as on or off.
void print_settings(const ProgramState& st) {
  auto yn = [](bool b) { return b ? "on" : "off"; };
  std::printf("name\t%s\n", util::printable(util::trim(st.settings.MSYSTNAME)).c_str());
  std::printf("acty\t%s\nerrs\t%s\nopen\t%s\nbuff\t%s\nmeter\t%s\n", yn(st.settings.MSYSTACTY),
              yn(st.settings.MSYSTERRS), yn(st.settings.MSYSTOPEN), yn(st.settings.MSYSTBUFF),
              yn(st.settings.MSYSTUMTR));
  std::printf("date\t%s\nclock\t%s\n", util::trim(st.settings.MSYSTDATE).c_str(),
              util::trim(st.settings.MSYSTTIME).c_str());
  std::printf("admin\t%s\nalter\t%s\n", yn(st.settings.MSYSTADMN), yn(st.settings.MSYSTALTA));
  std::printf("auto\t%s\nhome\t%s\nfull\t%s\n", yn(st.settings.MSYSTAUTO), yn(st.settings.MSYSTHOME),
              yn(st.settings.MSYSTFULL));
  // The stored absence and interval are shown by their list names, the same names --absence and
  // --interval accept.
  std::printf("absence\t%s\ninterval\t%s\n", util::trim(admin::absence_name(st.settings.MSYSTINCR)).c_str(),
              util::trim(admin::interval_name(st.settings.MSYSTDATA)).c_str());
}

int run_setup(const std::string& datadir, Args& args) {
  // The system setup's options.
  const std::optional<std::string> name = args.option("name"), date = args.option("date"), clock = args.option("clock");
  // The order of these names matches the pointer arrays in the edit lambdas below: meter goes to
  // umtr, admin to admn, alter to alta.
  const char* const kSystSwitches[] = {"acty", "errs", "open", "buff", "meter", "admin", "alter"};
  const char* const kTvlxSwitches[] = {"auto", "home", "full"};
  // The raw option text for each switch, at the index of its name.
  std::optional<std::string> syst_raw[7], tvlx_raw[3];
  for (int i = 0; i < 7; ++i) syst_raw[i] = args.option(kSystSwitches[i]);
  for (int i = 0; i < 3; ++i) tvlx_raw[i] = args.option(kTvlxSwitches[i]);
  const std::optional<std::string> absence = args.option("absence"), interval = args.option("interval");
  // Positional words are refused before finish, with their own message.
  if (!args.positional().empty()) return usage("setup", "setup takes options only");
  if (!args.finish("setup")) return usage("setup", "");

  // A switch that was not given stays empty, so the dialogs keep its current value.
  std::optional<bool> syst_sw[7], tvlx_sw[3];
  for (int i = 0; i < 7; ++i)
    if (!on_off(syst_raw[i], syst_sw[i]))
      return usage("setup", std::string("--") + kSystSwitches[i] + " takes on or off");
  for (int i = 0; i < 3; ++i)
    if (!on_off(tvlx_raw[i], tvlx_sw[i]))
      return usage("setup", std::string("--") + kTvlxSwitches[i] + " takes on or off");
  std::string date_name;
  if (date) {
    // The code is looked up upper-cased; an empty name means an unknown code.
    date_name = admin::date_name(util::upper(*date));
    if (date_name.empty()) return usage("setup", "--date takes US, AN, BR, FR, GE or IT");
  }
  // Only the texts "12" and "24" pass; they are stored below as "12 Hour" and "24 Hour".
  if (clock && *clock != "12" && *clock != "24") return usage("setup", "--clock takes 12 or 24");
  std::string absence_item, interval_item;
  if (absence) {
    // Hours per item come from absence_hours, so --absence 2 finds the item whose hours equal 2.
    absence_item = list_item(admin::absence_names(), *absence, admin::absence_hours);
    if (absence_item.empty())
      return usage("setup", "--absence takes an item of the list (\"45 Minutes\", \"2 Hours\" ...) or its hours");
  }
  if (interval) {
    // interval_minutes is converted to double to fit list_item's number function.
    interval_item = list_item(admin::interval_names(), *interval,
                              [](const std::string& n) { return double(admin::interval_minutes(n)); });
    if (interval_item.empty())
      return usage("setup", "--interval takes an item of the list (\"None\", \"5 Minutes\" ...) or its minutes");
  }

  // Each flag decides whether its dialog runs. When both are false, the settings are only printed.
  bool any_syst = name || date || clock, any_tvlx = absence || interval;
  for (const auto& s : syst_sw) any_syst = any_syst || s.has_value();
  for (const auto& s : tvlx_sw) any_tvlx = any_tvlx || s.has_value();

  // Even printing the settings needs the administrator caller.
  auto caller = admin_caller(datadir);
  if (!caller) return kFailure;
  Env& env = caller->env;
  if (!any_syst && !any_tvlx) {
    print_settings(env.st);
    return kOk;
  }
  if (any_syst) {
    ScriptedSyst dialog;
    // Only fields whose options were given change; the rest keep the values the dialog was given.
    dialog.edit = [&](admin::SystSetup& v) {
      if (name) v.name = *name;
      bool* sw[] = {&v.acty, &v.errs, &v.open, &v.buff, &v.umtr, &v.admn, &v.alta};
      for (int i = 0; i < 7; ++i)
        if (syst_sw[i]) *sw[i] = *syst_sw[i];
      if (date) v.date = date_name;
      // "24" becomes "24 Hour".
      if (clock) v.clock = *clock + " Hour";
    };
    // A failed system setup returns at once, and the in-out setup is not attempted.
    if (Status s = admin::ADMN_SYST(env, dialog); !s) return conclude(env.st, fail(s.error().message));
  }
  if (any_tvlx) {
    ScriptedTvlx dialog;
    dialog.edit = [&](admin::TvlxSetup& v) {
      // Same order as kTvlxSwitches: auto, home, full.
      bool* sw[] = {&v.autoin, &v.home, &v.full};
      for (int i = 0; i < 3; ++i)
        if (tvlx_sw[i]) *sw[i] = *tvlx_sw[i];
      if (absence) v.absence = absence_item;
      if (interval) v.interval = interval_item;
    };
    if (Status s = admin::ADMN_TVLX(env, dialog); !s) return conclude(env.st, fail(s.error().message));
  }
  return conclude(env.st, kOk);
}

const Registrar reg({"setup",
                     "DATADIR setup [--name TEXT] [--date US|AN|BR|FR|GE|IT] [--clock 12|24] [--open on|off]\n"
                     "        [--acty on|off] [--errs on|off] [--buff on|off] [--meter on|off] [--admin on|off]\n"
                     "        [--alter on|off] [--auto on|off] [--home on|off] [--full on|off]\n"
                     "        [--absence ITEM|HOURS] [--interval ITEM|MINUTES]",
                     "Changes the installation's settings as the System Setup and In-Out Setup\n"
                     "dialogs do; without options it prints them. System setup: --name the\n"
                     "installation's name (cut to 30 characters), --acty/--errs write the activity\n"
                     "and error logs, --open make records for unknown persons, --buff save every\n"
                     "change at once, --meter progress meter during updates, --date the date format,\n"
                     "--clock 12 or 24 hours, --admin/--alter the rights of new persons. In-out\n"
                     "setup: --auto automatic check-in, --home open the listing on the signed-on\n"
                     "person, --full identify by full network name, --absence the default absence\n"
                     "(\"45 Minutes\", \"2 Hours\" ... or 0.75, 2 ...), --interval minutes between\n"
                     "updates (\"None\", \"5 Minutes\" ... or 0, 5 ...). Each setup that is given an\n"
                     "option writes all of its fields and logs \"Changed System Setup\" or \"Changed\n"
                     "In-Out Setup\". Needs the caller's administrator right.",
                     &run_setup});

}  // namespace
}  // namespace tavlex::ctl
