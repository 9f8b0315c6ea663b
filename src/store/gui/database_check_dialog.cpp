#include "store/gui/database_check_dialog.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace tavlex::gui {

namespace {

// The dialog is laid out in text rows and columns of the dialog's font, as
// the check describes it: it spans rows 5 to 20 and columns 5 to 40; the lines
// start at column 2.5 on rows 1, 2 ...; the buttons sit on row 7.
constexpr double kLeft = 2.5;
constexpr int kButtonRow = 7;
constexpr int kButtonWidth = 48;
constexpr int kButtonHeight = 14;

}  // namespace

DatabaseCheckWindow::DatabaseCheckWindow(const std::vector<std::string>& lines, QWidget* parent) : QDialog(parent) {
  setObjectName("DatabaseCheck");
  setWindowTitle("Tavlex Database Check");
  setModal(true);
  const QFontMetrics fm(font());
  const int row = fm.height() + 2;
  const double col = fm.averageCharWidth();
  const auto x = [&](double c) { return static_cast<int>(c * col); };

  int r = 1;
  for (const std::string& text : lines) {
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setObjectName(QString("line%1").arg(r));
    label->adjustSize();
    label->move(x(kLeft), r * row);
    ++r;
  }
  const auto button = [&](const char* text, const char* name, double column) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // 48 x 14 pixels, grown only as far as the caption needs.
    b->resize(QSize(kButtonWidth, kButtonHeight).expandedTo(b->sizeHint()));
    b->move(x(column), kButtonRow * row);
    return b;
  };
  QPushButton* create = button("&Create", "create", kLeft);
  QPushButton* quit = button("&Quit", "quit", 10.5);
  // The second button starts where its column says, but never over the first.
  if (quit->x() < create->geometry().right() + 6) quit->move(create->geometry().right() + 6, quit->y());
  create->setDefault(true);
  connect(create, &QPushButton::clicked, this, [this] {
    create_ = true;
    accept();
  });
  connect(quit, &QPushButton::clicked, this, [this] {
    create_ = false;
    reject();
  });

  setFixedSize(x(40 - 5), (20 - 5) * row);
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

bool QtDatabaseCheckDialog::ask_create(const std::vector<std::string>& lines) {
  DatabaseCheckWindow window(lines, parent_);
  window.exec();
  return window.create_chosen();
}

}  // namespace tavlex::gui
