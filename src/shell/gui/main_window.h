// The main window: an MDI frame titled "Tavlex" with the brick background, the
// menu, the button bar with the status icon, and the message bar. Every menu
// item, key and button goes to the shell's commands; the window itself only
// hosts them.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "shell/about.h"
#include "shell/commands.h"
#include "shell/status_icon.h"

class QMdiArea;

namespace tavlex::gui {

class ButtonBar;
class MessageBar;

// A fault in how the program was put together (a procedure without its
// registration): said on the standard error, never to the person.
void report_fault(const Status& s);

class MainWindow : public QMainWindow, public shell::Screen {
  Q_OBJECT
 public:
  MainWindow(ProgramState& st, shell::StatusIcon& icon, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Where commands go; set before build().
  void set_shell(shell::Shell* shell) { shell_ = shell; }
  // BUILDMENU, the bar, the status icon control (when the person's status was
  // known at start-up) and the message bar.
  void build(bool status_control);
  void run_command(int item);

  QMdiArea* mdi() const { return mdi_; }
  ButtonBar* bar() const { return bar_; }
  MessageBar* message_bar() const { return message_bar_; }
  QString icon_name() const { return icon_name_; }

  void open_help_index() override;
  void show_about(const shell::AboutTexts& texts) override;
  void close_main_window() override;
  // The status icon's tool tip: the signed-on person and their status.
  QString status_tip() const;

 signals:
  void closed();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void set_icon(const QString& name);
  // Esc first dismisses what is open: a pull-down, the menu bar's keyboard
  // mode, a search text. True when it dismissed something (and does not exit).
  bool dismiss();

  ProgramState& st_;
  shell::StatusIcon& icon_;
  shell::Shell* shell_ = nullptr;
  QMdiArea* mdi_;
  ButtonBar* bar_ = nullptr;
  MessageBar* message_bar_ = nullptr;
  QString icon_name_;
  QAction* exit_ = nullptr;
  bool by_command_ = false;
};

}  // namespace tavlex::gui
