/*
 * Draws the board read-only and full-screen from shell::Wall. A one-second timer calls wall.tick()
 * and then schedules a repaint; each resize tells the wall how many rows a page holds, from the
 * same wall_layout that paintEvent uses for its font and line height. A close from Esc, Ctrl+Q or
 * elsewhere asks yes or no unless a close was already accepted, and an accepted close stops the
 * timer. run_wall sets up the state, session, clock and message boxes, opens the wall, runs the
 * event loop until the window closes and then closes the wall.
 */
#include "shell/gui/wall_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "util/clock.h"
#include "util/gui/event_pump.h"
#include "util/gui/message_boxes.h"
#include "util/gui/resource_library.h"

namespace tavlex::gui {

namespace {

constexpr int kTickMs = 1000;
const QColor kBackground(0x10, 0x18, 0x28);
const QColor kHeaderBackground(0x20, 0x30, 0x50);
const QColor kText(Qt::white);
const QColor kHeadings(0xA0, 0xB0, 0xC8);
const QColor kOverdue(0xFF, 0x50, 0x50);

// Shorthand for turning the core's std::string texts into QString.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

WallWindow::WallWindow(shell::Wall& wall, util::MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent), wall_(wall), boxes_(boxes) {
  setObjectName("wallWindow");
  setWindowTitle("Tavlex");
  setCursor(Qt::BlankCursor);
  setAutoFillBackground(false);
  timer_.setObjectName("wallTimer");
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &WallWindow::tick);
  timer_.start();
}

QString WallWindow::title_text() const { return q(wall_.title()); }
QString WallWindow::counts_text() const { return q(shell::counts_text(wall_.counts())); }
QString WallWindow::page_text() const { return q(shell::page_text(wall_.page(), wall_.pages())); }

void WallWindow::tick() {
  wall_.tick();
  update();  // the clock moves on whatever the board does
}

void WallWindow::resizeEvent(QResizeEvent* event) {
  // Recomputed on every resize from the layout paintEvent draws with, so a page holds as many rows
  // as fit on screen.
  wall_.set_rows_per_page(shell::wall_layout(width(), height()).rows_per_page);
  QWidget::resizeEvent(event);
}

void WallWindow::paintEvent(QPaintEvent*) {
  const shell::WallLayout layout = shell::wall_layout(width(), height());
  const int line = layout.line_px, margin = line / 3, w = width();
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  QFont font = p.font();
  font.setPixelSize(layout.font_px);
  font.setBold(true);
  p.setFont(font);

  // The header: the installation, the counts, the time, a line's height apart.
  const QRect header(margin, 0, w - 2 * margin, line);
  p.fillRect(QRect(0, 0, w, line), kHeaderBackground);
  p.setPen(kText);
  const QString time = q(wall_.time_text()), counts = counts_text();
  const int time_width = p.fontMetrics().horizontalAdvance(time);
  const int counts_width = p.fontMetrics().horizontalAdvance(counts);
  const int title_width = std::max(0, header.width() - counts_width - time_width - 2 * line);
  p.drawText(QRect(header.left(), 0, title_width, line), Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(title_text(), Qt::ElideRight, title_width));
  // The counts end one line's height to the left of the time, which takes the right edge.
  p.drawText(header.adjusted(0, 0, -(time_width + line), 0), Qt::AlignRight | Qt::AlignVCenter, counts);
  p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, time);

  // The columns: picture, name, due-back (as wide as its longest text), comment.
  font.setBold(false);
  p.setFont(font);
  // A sample text sets the due-back column's width, the same on every row.
  const int due_width = p.fontMetrics().horizontalAdvance("00:00 AM  00/00 Www");
  const int picture_x = margin, name_x = margin + line;
  const int comment_share = (w - name_x) * 30 / 100;
  const int due_x = std::max(name_x + (w - name_x) / 4, w - margin - comment_share - margin - due_width);
  const int comment_x = due_x + due_width + margin;
  // comment_w is clamped at zero when the due column pushes past the right margin.
  const int name_w = due_x - name_x - margin, due_w = due_width, comment_w = std::max(0, w - margin - comment_x);
  p.setPen(kHeadings);
  const int headings_y = line;
  p.drawText(QRect(name_x, headings_y, name_w, line), Qt::AlignLeft | Qt::AlignVCenter, "Name");
  p.drawText(QRect(due_x, headings_y, due_w, line), Qt::AlignLeft | Qt::AlignVCenter, "Due Back");
  p.drawText(QRect(comment_x, headings_y, comment_w, line), Qt::AlignLeft | Qt::AlignVCenter, "Comment");

  const int picture_size = line * 3 / 4;
  // Rows start two lines down, below the header and the headings.
  int y = 2 * line;
  const QFontMetrics metrics = p.fontMetrics();
  for (const shell::WallLine& person : wall_.page_lines()) {
    p.drawPixmap(picture_x, y + (line - picture_size) / 2,
                 picture(q(person.picture), QSize(picture_size, picture_size)));
    p.setPen(kText);
    p.drawText(QRect(name_x, y, name_w, line), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(q(person.name), Qt::ElideRight, name_w));
    // Only the due-back text changes colour, red when the person is overdue.
    p.setPen(person.overdue ? kOverdue : kText);
    p.drawText(QRect(due_x, y, due_w, line), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(q(person.due_back), Qt::ElideRight, due_w));
    p.setPen(kText);
    p.drawText(QRect(comment_x, y, comment_w, line), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(q(person.comment), Qt::ElideRight, comment_w));
    y += line;
  }

  // The foot: which page this is.
  p.setPen(kHeadings);
  // The page text sits on the window's last line, right-aligned.
  p.drawText(QRect(margin, height() - line, w - 2 * margin, line), Qt::AlignRight | Qt::AlignVCenter, page_text());
}

void WallWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Q && event->modifiers() & Qt::ControlModifier)) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void WallWindow::closeEvent(QCloseEvent* event) {
  // closing_ keeps a second close after an accepted one from asking again.
  if (!closing_ && !boxes_.yes_no("Close the wall display?", "Tavlex")) {
    event->ignore();
    return;
  }
  closing_ = true;
  timer_.stop();
  event->accept();
}

int run_wall(const std::vector<std::string>& args) {
  // A missing data directory is said on standard error and ends with 1 before any window opens.
  auto dir = shell::wall_data_dir(args, identity::default_places());
  if (!dir) {
    std::fprintf(stderr, "tavlex: %s\n", dir.error().message.c_str());
    return 1;
  }
  ProgramState st;
  st.MDATAPATH = *dir;
  store::Session db;
  util::SystemClock clock;
  QtEventPump pump;
  Env env{st, db, clock, pump};
  QtMessageBoxes boxes;
  shell::Wall wall(env);
  if (Status s = wall.open(boxes); !s) {
    std::fprintf(stderr, "tavlex: %s\n", s.error().message.c_str());
    return 1;
  }
  WallWindow window(wall, boxes);
  // The message boxes, including the close question, are parented to the wall window.
  boxes.set_parent(&window);
  // Here quitting on the last window closed is on, so an accepted close ends exec().
  QApplication::setQuitOnLastWindowClosed(true);
  window.showFullScreen();
  const int code = QApplication::exec();
  // The wall is closed after the event loop returns, whatever the exit code.
  wall.close();
  return code;
}

}  // namespace tavlex::gui
