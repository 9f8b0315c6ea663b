#include "store/gui/database_check_dialog.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace tavlex::gui {

namespace {

// The dialog is laid out in text rows and columns of the dialog's font, as
// the check describes it: 35 columns wide; the lines start at column 2.5 on
// rows 1, 2 ...; the buttons sit on row 7. It grows where its title, a line
// or a caption needs more room at the font in use, and ends one row below
// the buttons.
constexpr double kLeft = 2.5;
constexpr int kButtonRow = 7;
constexpr int kButtonWidth = 48;
constexpr int kButtonHeight = 14;
constexpr int kColumns = 40 - 5;
// Room in the title bar beside the title: the window's icon and its buttons.
constexpr int kTitleBarExtra = 140;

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

  int width = x(kColumns);
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    width = std::max(width, w->geometry().right() + x(kLeft));
  width = std::max(width, QFontMetrics(QGuiApplication::font()).horizontalAdvance(windowTitle()) + kTitleBarExtra);
  setFixedSize(width, quit->geometry().bottom() + row);
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

bool QtDatabaseCheckDialog::ask_create(const std::vector<std::string>& lines) {
  DatabaseCheckWindow window(lines, parent_);
  window.exec();
  return window.create_chosen();
}

}  // namespace tavlex::gui
