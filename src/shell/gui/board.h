// The main window with what it hosts, assembled: the listing's window, the
// procedures the commands start and the shell context that joins them. The
// program's frame runs it; tests build it without an event loop.
#pragma once

#include <functional>
#include <memory>

#include "shell/commands.h"
#include "shell/gui/listing_window.h"
#include "shell/gui/main_window.h"
#include "shell/startup.h"
#include "store/env.h"

namespace tavlex::gui {

class Board {
 public:
  // `env` is the program's state on its data directory with the table engine,
  // the clock and the event pump that the listing and the commands work with.
  Board(Env& env, shell::StatusIcon& icon, util::MessageBoxes& boxes, std::function<void()> close_all_tables);
  ~Board();

  MainWindow& window() { return *window_; }
  shell::Procedures& procedures() { return procs_; }
  shell::Listing& listing() { return *listing_; }
  ListingWindow* listing_window() { return dynamic_cast<ListingWindow*>(listing_); }
  Env& env() { return env_; }
  shell::Shell& shell() { return *shell_; }

  // Replaces the listing (the real one, or a fake in tests) before build().
  void set_listing(shell::Listing& listing, status::ListingControls& controls);

  // The menu, the bar and the shell context; an error naming the procedures
  // without their registration, and then nothing is built.
  Status build(bool status_control);
  // Shows the window maximised and builds the listing with an immediate
  // update as soon as the window exists.
  void show();

 private:
  Env& env_;
  std::unique_ptr<MainWindow> window_;
  shell::Procedures procs_;
  std::unique_ptr<ListingWindow> own_listing_;
  shell::Listing* listing_;
  status::ListingControls* listing_controls_;
  std::unique_ptr<shell::Shell> shell_;
  std::function<void()> close_all_tables_;
};

// The program's main window as start-up runs it: every procedure registered
// (register_board_procedures), build, show, event loop. A board that cannot be
// built says why on the standard error and never shows.
class QtFrame final : public shell::MainFrame {
 public:
  QtFrame(Env& env, shell::StatusIcon& icon, util::MessageBoxes& boxes, std::function<void()> close_all_tables)
      : env_(env), icon_(icon), boxes_(boxes), close_all_tables_(std::move(close_all_tables)) {}
  Status run(bool status_control) override;

 private:
  Env& env_;
  shell::StatusIcon& icon_;
  util::MessageBoxes& boxes_;
  std::function<void()> close_all_tables_;
};

}  // namespace tavlex::gui
