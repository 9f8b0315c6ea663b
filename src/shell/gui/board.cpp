#include "shell/gui/board.h"

#include <QApplication>
#include <QTimer>

#include "util/gui/message_boxes.h"

namespace tavlex::gui {

Board::Board(ProgramState& st, shell::StatusIcon& icon, util::MessageBoxes& boxes, util::EventPump& pump,
             std::function<void()> close_all_tables)
    : st_(st),
      window_(std::make_unique<MainWindow>(st, icon)),
      procs_(boxes),
      own_listing_(std::make_unique<ListingWindow>(st, window_->mdi())),
      listing_(own_listing_.get()),
      pump_(pump),
      close_all_tables_(std::move(close_all_tables)) {
  if (auto* qt_boxes = dynamic_cast<QtMessageBoxes*>(&boxes)) qt_boxes->set_parent(window_.get());
}

Board::~Board() = default;

void Board::set_listing(shell::Listing* listing) { listing_ = listing; }

void Board::build(bool status_control) {
  shell_ = std::make_unique<shell::Shell>(
      shell::Shell{st_, pump_, *listing_, procs_, *window_, close_all_tables_});
  window_->set_shell(shell_.get());
  window_->build(status_control);
}

void Board::show() {
  window_->showMaximized();
  QTimer::singleShot(0, window_.get(), [this] { listing_->INOUTLST(true); });
}

void QtFrame::run(bool status_control) {
  Board board(st_, icon_, boxes_, pump_, close_all_tables_);
  if (setup_) setup_(board);
  board.build(status_control);
  QObject::connect(&board.window(), &MainWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  board.show();
  QApplication::exec();
}

}  // namespace tavlex::gui
