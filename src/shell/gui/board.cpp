/*
 * Assembles the board and runs it. The constructor makes the main window and the listing window,
 * and the listing window registers its own procedures. build refuses to go on while any procedure
 * lacks its registration; otherwise it makes the shell context and then the window's menu and bar.
 * show maximises the window and defers the first listing. QtFrame::run drives this order and ends
 * the event loop when the main window closes.
 */
#include "shell/gui/board.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "shell/gui/board_procedures.h"
#include "util/gui/message_boxes.h"

namespace tavlex::gui {

Board::Board(Env& env, shell::StatusIcon& icon, util::MessageBoxes& boxes, std::function<void()> close_all_tables)
    : env_(env),
      window_(std::make_unique<MainWindow>(env.st, icon)),
      own_listing_(std::make_unique<ListingWindow>(env, *window_, procs_, icon, boxes)),
      listing_(own_listing_.get()),
      listing_controls_(own_listing_.get()),
      close_all_tables_(std::move(close_all_tables)) {
  // Only Qt message boxes take the main window as their parent; any other implementation is used
  // as given.
  if (auto* qt_boxes = dynamic_cast<QtMessageBoxes*>(&boxes)) qt_boxes->set_parent(window_.get());
  own_listing_->register_procedures(procs_);
}

// The listing window goes before the main window that was handed to its constructor.
Board::~Board() {
  own_listing_.reset();
  window_.reset();
}

void Board::set_listing(shell::Listing& listing, status::ListingControls& controls) {
  listing_ = &listing;
  listing_controls_ = &controls;
}

Status Board::build(bool status_control) {
  if (Status complete = procs_.complete(); !complete) return complete;
  auto close_all = [this] {
    env_.db.close_all();
    if (close_all_tables_) close_all_tables_();
  };
  // Only the board's own listing has a walk guard. A listing put in by set_listing gets none, so
  // commands then run at once.
  shell::WalkGuard* walk = listing_ == own_listing_.get() ? &own_listing_->logic().guard() : nullptr;
  shell_ = std::make_unique<shell::Shell>(
      shell::Shell{env_.st, env_.pump, *listing_, *listing_controls_, procs_, *window_, close_all, walk});
  window_->set_shell(shell_.get());
  window_->build(status_control);
  return {};
}

void Board::show() {
  window_->showMaximized();
  // The zero-delay shot runs the first listing, with its immediate update, only once the event
  // loop is running and the window has been shown.
  QTimer::singleShot(0, window_.get(), [this] { listing_->INOUTLST(true); });
}

Status QtFrame::run(bool status_control) {
  Board board(env_, icon_, boxes_, close_all_tables_);
  register_board_procedures(board, boxes_);
  if (Status built = board.build(status_control); !built) {
    std::fprintf(stderr, "tavlex: %s\n", built.error().message.c_str());
    return built;
  }
  // The connection is queued, so quit is posted to the event loop rather than called inside the
  // closed signal.
  QObject::connect(&board.window(), &MainWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  board.show();
  QApplication::exec();
  return {};
}

}  // namespace tavlex::gui
