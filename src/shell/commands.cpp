/*
 * Maps menu and toolbar item numbers to actions. command_table describes each item, bar_buttons
 * gives the toolbar order, and run_command dispatches an item to a procedure, the help index, the
 * about box or exit. Administration items close the listing through INOUTEND, run, and reopen it,
 * while print and preferences only pause the timer. While a walk is active, every item except help
 * and about is deferred.
 */
#include "shell/commands.h"

#include "shell/about.h"
#include "util/text.h"

namespace tavlex::shell {

const std::vector<Command>& command_table() {
  // The last field is the admin flag run_command checks; items 301 to 308 are the only ones with
  // it set.
  static const std::vector<Command> table = {
      {102, "F2", "F2_BMP", "Check-In or Check-Out the Highlighted User", "", false},
      {103, "F3", "F3_BMP", "Check-In or Check-Out the Highlighted User", "", false},
      {104, "F4", "F4_BMP", "Check-In or Check-Out the Logged-In User", "", false},
      {105, "F5", "F5_BMP", "Go To the Logged-In User", "", false},
      {106, "F6", "F6_BMP", "Find In-Out User Name", "", false},
      {107, "F7", "F7_BMP", "Sort In-Out Listing", "", false},
      {108, "F8", "F8_BMP", "Update In-Out Listing", "", false},
      {109, "F9", "F9_BMP", "Print In-Out Listing", "", false},
      {110, "Ctrl+R", "", "Print the Roll-Call: Who Is In Now", "", false},
      {201, "F10", "F10_BMP", "Setup Your Tavlex Operating Parameters", "", false},
      {301, "", "", "Manage System Setup Information", "", true},
      {302, "", "", "Manage In-Out Setup Information", "", true},
      {303, "", "", "Review the Tavlex Activity Log", "", true},
      {304, "", "", "Review the Tavlex Error Log", "", true},
      {305, "", "", "Manage User Information and Access", "", true},
      {306, "", "", "Import User Names", "", true},
      {307, "", "", "Rebuild all Database and Index Files", "", true},
      {308, "", "", "Display a Summary of Database Files", "", true},
      {401, "F1", "F1_BMP", "Help Using the Tavlex Network In-Out Tracking System", "", false},
      {402, "", "", "Tavlex Version Information", "", false},
      {501, "Esc", "ESC_BMP", "Exit the Tavlex Network In-Out Tracking System",
       "Exit the Tavlex In-Out Tracking System", false},
  };
  return table;
}

std::string resting_message(const ProgramState& st) {
  const std::string name = util::rtrim(st.settings.MSYSTNAME);
  if (!st.read_only) return name;
  return name + " - read only: this workstation cannot change the board";
}

const Command* find_command(int item) {
  // A linear search; an unknown item gives nullptr.
  for (const auto& c : command_table())
    if (c.item == item) return &c;
  return nullptr;
}

const std::vector<BarButton>& bar_buttons() {
  static const std::vector<BarButton> bar = {
      {401, false}, {102, true},  {103, false}, {104, false}, {105, false}, {106, false},
      {107, false}, {108, false}, {109, false}, {201, false}, {501, true},
  };
  return bar;
}

void INOUTEND(Shell& sh) {
  // The timer is discarded first so no update fires during the close. Column widths are saved
  // before the listing closes, and tables are closed only when a closer was supplied.
  sh.listing.discard_timer();
  sh.st.shell.CSEEK.clear();
  sh.listing_controls.redraw_seek();
  sh.listing.GET_COLS();
  sh.listing.close();
  if (sh.close_all_tables) sh.close_all_tables();
}

Status run_administration(Shell& sh, Procedure p) {
  INOUTEND(sh);
  Status ran = sh.procs.run(p);
  // The listing is reopened whether or not the procedure succeeded, and the procedure's status is
  // passed back.
  sh.listing.INOUTLST(false);
  return ran;
}

namespace {

// Print and preferences keep the listing open but pause its timer, so that no
// automatic update starts underneath them.
Status with_timer_paused(Shell& sh, bool save_widths, Procedure p) {
  sh.listing_controls.INOUTTMR(false);
  // Column widths are saved only for preferences (item 201).
  if (save_widths) sh.listing.GET_COLS();
  Status ran = sh.procs.run(p);
  sh.listing_controls.INOUTTMR(true);
  sh.listing_controls.focus();
  return ran;
}

Procedure admin_procedure(int item) {
  switch (item) {
    case 301:
      return Procedure::ADMN_SYST;
    case 302:
      return Procedure::ADMN_TVLX;
    case 303:
      return Procedure::ADMN_ACTY;
    case 304:
      return Procedure::ADMN_ERRS;
    case 305:
      return Procedure::ADMN_USER;
    case 306:
      return Procedure::ADMN_UIMP;
    case 307:
      return Procedure::ADMN_INDX;
    default:
      // Reached only for 308 in practice, since run_command sends here just the items of the table
      // that have no case, 301 to 308.
      return Procedure::ADMN_SUMM;
  }
}

}  // namespace

Status run_command(Shell& sh, int item) {
  const Command* c = find_command(item);
  // An item not in the table is ignored and reported as success.
  if (!c) return {};
  // The menu of a person without rights holds no administration item; this
  // guards every other way in as well.
  if (c->admin && !sh.st.user.MUSERADMN) return {};
  // The deferred call re-enters run_command, so the admin and walk checks are made again when it
  // runs.
  if (sh.walk && sh.walk->active() && item != kHelp && item != kAbout) {
    // Held back until the walk ends; the board was built with every procedure
    // registered (Procedures::complete), so the command cannot fail then.
    sh.walk->run_or_defer(item, [&sh, item] { (void)run_command(sh, item); });
    return {};
  }
  switch (item) {
    case 102:
      return sh.procs.run(Procedure::INOUTUSR);
    case 103:
      return sh.procs.run(Procedure::INOUTMAN);
    case 104:
      return sh.procs.run(Procedure::INOUTQIK);
    case 105:
      return sh.procs.run(Procedure::INOUTHME);
    case 106:
      return sh.procs.run(Procedure::INOUTFND);
    case 107:
      return sh.procs.run(Procedure::INOUTSRT);
    case 108:
      return sh.procs.run(Procedure::INOUTUPD);
    case 109:
      return with_timer_paused(sh, false, Procedure::MAINPRINT);
    case 110:
      return with_timer_paused(sh, false, Procedure::ROLLCALL);
    case 201:
      return with_timer_paused(sh, true, Procedure::USER_DISP);
    case 401:
      sh.screen.open_help_index();
      sh.listing_controls.focus();
      return {};
    case 402:
      INOUTABT(sh);
      return {};
    // Exit saves widths and closes the listing and main window without INOUTEND, so the timer is
    // not discarded here.
    case 501:
      sh.listing.GET_COLS();
      sh.listing.close();
      sh.screen.close_main_window();
      return {};
    default:
      return run_administration(sh, admin_procedure(item));
  }
}

}  // namespace tavlex::shell
