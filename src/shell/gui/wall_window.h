// The wall display's window: the board full-screen in large type, read-only.
// A header with the installation's name, the counts of in, out and
// unavailable and the time; the people of the page with their status
// picture, name, due-back and comment; "page 2 of 3" at the foot. A timer
// of one second drives the core's live check and page turn and the clock.
// Esc or Ctrl+Q asks before the wall closes.
#pragma once

#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "shell/wall.h"
#include "util/ports.h"

namespace tavlex::gui {

class WallWindow final : public QWidget {
  Q_OBJECT
 public:
  WallWindow(shell::Wall& wall, util::MessageBoxes& boxes, QWidget* parent = nullptr);

  shell::Wall& wall() { return wall_; }
  // What the header and the foot show now.
  QString title_text() const;
  QString counts_text() const;
  QString page_text() const;
  QTimer& timer() { return timer_; }

 public slots:
  // The timer's step: the live check, the page turn, the clock.
  void tick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  shell::Wall& wall_;
  util::MessageBoxes& boxes_;
  QTimer timer_;
  bool closing_ = false;
};

// tavlex --wall [DATADIR]: finds the data directory (never asking), opens the
// board read-only and runs the window full-screen until it is closed. The
// program's exit code.
int run_wall(const std::vector<std::string>& args);

}  // namespace tavlex::gui
