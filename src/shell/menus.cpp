/*
 * Builds the administrators' menu and everyone else's from one shared layout, and hands each out
 * by name. common() assembles six pull-downs in a fixed order. The two menus differ only in the
 * Setup pull-down, which gains the administration items when admin is true. find_menu builds both
 * resources once, on its first call, and returns pointers that stay valid for the rest of the
 * program.
 */
#include "shell/menus.h"

namespace tavlex::shell {

namespace {

// An entry with item 0 and an empty caption is a separator, wherever it stands in a pull-down.
std::vector<PullDown> common(bool admin) {
  PullDown file{"&File", {{109, "&Print In-Out Listing..."}, {110, "Print &Roll-Call"}, {0, ""}, {501, "E&xit"}}};
  PullDown inout{"&In-Out",
                 {{102, "Check In or Out, from &Lists..."},
                  {103, "Check In or Out, &Typed..."},
                  {0, ""},
                  {104, "Check &Myself In or Out"}}};
  PullDown view{"&View", {{105, "&Go To Myself"}, {106, "&Find Name..."}, {107, "&Sort Order"}, {108, "&Update Now"}}};
  PullDown setup{"&Setup", {{201, "Your &Operating Parameters..."}}};
  // The administration items are appended after the person's own parameters item, so that item
  // comes first in both menus.
  if (admin) {
    setup.entries.insert(setup.entries.end(), {{0, ""},
                                               {301, "&System Setup..."},
                                               {302, "&In-Out Setup..."},
                                               {0, ""},
                                               {305, "&Users..."},
                                               {306, "I&mport User Names..."},
                                               {0, ""},
                                               {303, "&Activity Log..."},
                                               {304, "&Error Log..."},
                                               {0, ""},
                                               {307, "&Rebuild Database and Index Files..."},
                                               {308, "Database Su&mmary..."}});
  }
  // The Window pull-down has no items of its own; its flag marks it as the list of open document
  // windows.
  PullDown window{"&Window", {}, true};
  PullDown help{"&Help", {{401, "&Contents and Index"}, {0, ""}, {402, "&About Tavlex..."}}};
  return {file, inout, view, setup, window, help};
}

}  // namespace

const MenuResource* find_menu(std::string_view name) {
  // Both statics are declared before any test, so the first call builds both menus, whichever name
  // it asks for; the language runs that initialisation only once.
  static const MenuResource menu_a{"MENU_A", common(true)};
  static const MenuResource menu_u{"MENU_U", common(false)};
  if (name == "MENU_A") return &menu_a;
  if (name == "MENU_U") return &menu_u;
  // The comparison is exact, so "menu_a" or any other name gives nullptr.
  return nullptr;
}

}  // namespace tavlex::shell
