/*
 * Builds the main window's menu bar from the menu resource that the user's administrator flag
 * selects. Each entry becomes an action that calls `run` with its item number, shows the command's
 * message as its status tip and, when the command has a key, uses that key as a shortcut for the
 * whole window. Item 0 gives a separator. The pull-down marked as a window list is refilled with
 * the document windows each time it is about to show.
 */
#include "shell/gui/build_menu.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "shell/commands.h"
#include "shell/menus.h"
#include "util/state.h"

namespace tavlex::gui {

namespace {

// Fills the document windows' pull-down, counted from 1.
void list_windows(QMenu* menu, QMdiArea* mdi) {
  menu->clear();
  int n = 0;
  for (QMdiSubWindow* w : mdi->subWindowList()) {
    // Each title gets its position as a mnemonic: the third window reads "&3" followed by its
    // title.
    QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
    a->setCheckable(true);
    a->setChecked(w == mdi->activeSubWindow());
    QObject::connect(a, &QAction::triggered, mdi, [mdi, w] { mdi->setActiveSubWindow(w); });
  }
  // With no document windows the pull-down still shows one disabled line rather than opening
  // empty.
  if (n == 0) menu->addAction(QObject::tr("(no windows)"))->setEnabled(false);
}

}  // namespace

QMenuBar* BUILDMENU(const ProgramState& st, QMdiArea* mdi, std::function<void(int)> run, QWidget* parent) {
  const shell::MenuResource* resource = shell::find_menu(shell::menu_name(st.user.MUSERADMN));
  auto* bar = new QMenuBar(parent);
  bar->setObjectName(QString::fromStdString(resource->name));
  for (const auto& pulldown : resource->pulldowns) {
    QMenu* menu = bar->addMenu(QString::fromStdString(pulldown.caption));
    if (pulldown.window_list) {
      menu->setObjectName("windowMenu");
      QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, mdi] { list_windows(menu, mdi); });
      // Filled once straight away as well, so the pull-down is not empty before it is first
      // opened.
      list_windows(menu, mdi);
      continue;
    }
    for (const auto& entry : pulldown.entries) {
      if (entry.item == 0) {
        menu->addSeparator();
        continue;
      }
      // An entry whose item has no command in the table is left out.
      const shell::Command* command = shell::find_command(entry.item);
      // Administration items are set up only for an administrator.
      if (!command || (command->admin && !st.user.MUSERADMN)) continue;
      QAction* action = menu->addAction(QString::fromStdString(entry.caption));
      action->setObjectName(QStringLiteral("item%1").arg(entry.item));
      action->setData(entry.item);
      action->setStatusTip(QString::fromStdString(command->message));
      if (!command->key.empty()) {
        action->setShortcut(QKeySequence(QString::fromStdString(command->key)));
        // The window context makes the key work anywhere in the main window, not only while the
        // menu bar has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
      }
      // The number is copied into the lambda so that it does not depend on the loop's entry.
      int item = entry.item;
      QObject::connect(action, &QAction::triggered, bar, [run, item] { run(item); });
    }
  }
  return bar;
}

}  // namespace tavlex::gui
