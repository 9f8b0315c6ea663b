// BUILDMENU: the main window's menu, "MENU_A" for an administrator and
// "MENU_U" for everyone else, each item with its message, action and key.
#pragma once

#include <QMenuBar>
#include <functional>

class QMdiArea;

namespace tavlex {
struct ProgramState;
}

namespace tavlex::gui {

// Items carry their number in QAction::data() and the object name "item<N>".
// `run` starts the command of an item; the fifth pull-down lists the
// document windows of `mdi`.
QMenuBar* BUILDMENU(const ProgramState& st, QMdiArea* mdi, std::function<void(int)> run, QWidget* parent);

}  // namespace tavlex::gui
