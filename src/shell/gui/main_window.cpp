/*
 * Builds the MDI frame with its picture background, black-on-white palette and a window icon that
 * follows the status icon through on_change. set_shell must come before build(), which makes the
 * menu with BUILDMENU, the button bar and the message bar; the menu and the bar both send their
 * items through run_command to the shell. An event filter on the Exit action catches its shortcut
 * so that dismiss() can first close a popup, leave the menu bar's keyboard mode or clear the
 * search text. closeEvent closes the listing unless the close came through close_main_window, then
 * emits closed().
 */
#include "shell/gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <cstdio>

#include "shell/gui/about_dialog.h"
#include "shell/gui/build_menu.h"
#include "shell/gui/button_bar.h"
#include "shell/gui/help_window.h"
#include "shell/gui/message_bar.h"
#include "util/gui/resource_library.h"
#include "util/text.h"

namespace tavlex::gui {

MainWindow::MainWindow(ProgramState& st, shell::StatusIcon& icon, QWidget* parent)
    : QMainWindow(parent), st_(st), icon_(icon), mdi_(new QMdiArea(this)) {
  init_resources();
  setObjectName("mainWindow");
  setWindowTitle("Tavlex");
  mdi_->setObjectName("mdiArea");
  mdi_->setBackground(QBrush(picture("BRICKS")));
  setCentralWidget(mdi_);
  // Black text on white, as the frame has always been drawn.
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  set_icon(QString::fromStdString(icon_.name()));
  // The destructor clears this callback, so a later icon change never reaches a destroyed window.
  icon_.on_change([this](const std::string& name) { set_icon(QString::fromStdString(name)); });
}

MainWindow::~MainWindow() { icon_.on_change({}); }

// Only a failed Status prints; a success says nothing.
void report_fault(const Status& s) {
  if (!s) std::fprintf(stderr, "tavlex: %s\n", s.error().message.c_str());
}

void MainWindow::build(bool status_control) {
  auto run = [this](int item) { run_command(item); };
  setMenuBar(BUILDMENU(st_, mdi_, run, this));
  // The Exit item is found by the object name "item" followed by kExit; if no action has that
  // name, no filter is installed and the shortcut always exits.
  exit_ = menuBar()->findChild<QAction*>(QStringLiteral("item%1").arg(shell::kExit));
  if (exit_) exit_->installEventFilter(this);
  bar_ = new ButtonBar(run, this);
  addToolBar(Qt::TopToolBarArea, bar_);
  if (status_control) bar_->create_status_control(icon_name_, status_tip());
  message_bar_ = new MessageBar(QString::fromStdString(shell::resting_message(st_)), this);
  setStatusBar(message_bar_);
}

void MainWindow::run_command(int item) {
  if (shell_) report_fault(shell::run_command(*shell_, item));
  // System Setup may have renamed the installation.
  if (message_bar_) message_bar_->set_resting(QString::fromStdString(shell::resting_message(st_)));
}

void MainWindow::set_icon(const QString& name) {
  icon_name_ = name;
  setWindowIcon(icon(name));
  // bar_ is null until build(), so a change before then sets only the window icon and icon_name_.
  if (bar_) bar_->set_status_icon(name, status_tip());
}

// Example: icon "LOGO_O" and MUSERNAME "SMITH" padded with spaces give "SMITH is out (F4 checks
// you in or out)"; any other icon name gives the trimmed name alone.
QString MainWindow::status_tip() const {
  const QString who = QString::fromStdString(util::trim(st_.user.MUSERNAME));
  QString status;
  if (icon_name_ == "LOGO_I")
    status = "in";
  else if (icon_name_ == "LOGO_O")
    status = "out";
  else if (icon_name_ == "LOGO_U")
    status = "unavailable";
  else
    return who;
  return QStringLiteral("%1 is %2 (F4 checks you in or out)").arg(who, status);
}

bool MainWindow::dismiss() {
  // One press dismisses one thing, tried in this order: a popup, then the menu bar's keyboard
  // mode, then the search text.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return true;
  }
  if (menuBar() && menuBar()->activeAction()) {
    // A made-up Escape key sent to the menu bar makes it leave its keyboard mode as a real key
    // would.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menuBar(), &esc);
    return true;
  }
  if (!st_.shell.CSEEK.empty()) {
    st_.shell.CSEEK.clear();
    if (shell_) shell_->listing_controls.redraw_seek();
    return true;
  }
  return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  // Only the key: Exit from the menu or the button leaves at once.
  if (watched == exit_ && e->type() == QEvent::Shortcut && dismiss()) return true;
  return QMainWindow::eventFilter(watched, e);
}

void MainWindow::open_help_index() { gui::open_help_index(this); }

void MainWindow::show_about(const shell::AboutTexts& texts) {
  AboutDialog box(texts, this);
  box.run();
}

void MainWindow::close_main_window() {
  // Set before close() so closeEvent knows the Exit command already closed the listing and does
  // not close it a second time.
  by_command_ = true;
  close();
}

bool MainWindow::event(QEvent* e) {
  // Status tips from menu items and bar buttons go to the message bar; an empty tip brings back
  // the resting text.
  if (e->type() == QEvent::StatusTip) {
    if (message_bar_) message_bar_->show_message(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // Through the close box the column widths are not copied back; the Exit
  // command has already done that and closed the listing itself.
  if (!by_command_ && shell_) shell_->listing.close();
  close_help();
  e->accept();
  emit closed();
}

}  // namespace tavlex::gui
