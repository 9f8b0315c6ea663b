// The main window's commands: each menu item with its key, bar picture,
// message and action. The menu, the keys and the button bar all start the
// commands through run_command, so the three cannot disagree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/listing.h"
#include "shell/procedures.h"
#include "shell/walk_guard.h"
#include "status/listing_port.h"
#include "util/ports.h"
#include "util/result.h"
#include "util/state.h"

namespace tavlex::shell {

struct AboutTexts;

// Menu item identifiers: 1xx in-out commands, 201 preferences, 3xx
// administration, 4xx help, 501 exit; 110 the roll-call.
enum Item : int {
  kCheckInOut = 102,
  kCheckInOutTyped = 103,
  kToggleOwn = 104,
  kGoHome = 105,
  kFind = 106,
  kSort = 107,
  kUpdate = 108,
  kPrint = 109,
  kRollCall = 110,
  kPreferences = 201,
  kSystemSetup = 301,
  kInOutSetup = 302,
  kActivityLog = 303,
  kErrorLog = 304,
  kUsers = 305,
  kImportUsers = 306,
  kRebuild = 307,
  kSummary = 308,
  kHelp = 401,
  kAbout = 402,
  kExit = 501,
};

struct Command {
  int item;
  std::string key;          // "F1".."F10", "Esc", "Ctrl+R", or empty
  std::string bitmap;       // bar picture ("F2_BMP" ...), empty when no button
  std::string message;      // shown while the menu item is highlighted
  std::string bar_message;  // shown while the pointer rests on the button
  bool admin;               // administration: only in "MENU_A"
};

const std::vector<Command>& command_table();

// What the message bar shows while nothing is pointed at: the installation's
// name, and when the board can only be read here (st.read_only), that too.
std::string resting_message(const ProgramState& st);
const Command* find_command(int item);

// The bar, left to right; `gap_before` starts a new group.
struct BarButton {
  int item;
  bool gap_before;
};
const std::vector<BarButton>& bar_buttons();

// The main window as the commands see it.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual void open_help_index() = 0;
  virtual void show_about(const AboutTexts& texts) = 0;  // modal until 901 closes it
  virtual void close_main_window() = 0;
};

// Everything a command works with.
struct Shell {
  ProgramState& st;
  util::EventPump& pump;
  Listing& listing;
  status::ListingControls& listing_controls;  // the listing's timer, search field and focus
  Procedures& procs;
  Screen& screen;
  // Closes every open table (the table engine's close-all).
  std::function<void()> close_all_tables;
  // While the listing's full update walks the person table, commands wait for
  // its end (none: they always run at once).
  WalkGuard* walk = nullptr;
};

// Runs the command of a menu item. Administration items run only for an
// administrator; anything else is ignored. While the full update walks the
// table, every command but help and the version box waits for its end. The
// error is that of a procedure without its registration (Procedures::run);
// the command's frame around it (the timer, the listing) runs all the same.
Status run_command(Shell& sh, int item);

// INOUTEND: closes the listing so that an administration procedure can work on
// the tables alone.
void INOUTEND(Shell& sh);

// The administration frame: INOUTEND, the procedure, then INOUTLST(false).
Status run_administration(Shell& sh, Procedure p);

}  // namespace tavlex::shell
