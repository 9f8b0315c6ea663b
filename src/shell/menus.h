// The menus "MENU_A" (administrators) and "MENU_U" (everyone else): their
// pull-downs and the captions of their items. Messages, keys and actions come
// from the command table (commands.h) when the menu is built.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavlex::shell {

struct MenuEntry {
  int item;             // 0: a separator
  std::string caption;  // "&" marks the mnemonic
};

struct PullDown {
  std::string caption;
  std::vector<MenuEntry> entries;
  bool window_list = false;  // lists the open document windows
};

struct MenuResource {
  std::string name;
  std::vector<PullDown> pulldowns;
};

// The menu of that name; nullptr when there is none.
const MenuResource* find_menu(std::string_view name);

// "MENU_A" for an administrator, otherwise "MENU_U".
inline const char* menu_name(bool admin) { return admin ? "MENU_A" : "MENU_U"; }

}  // namespace tavlex::shell
