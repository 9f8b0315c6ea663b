#include "util/gui/table_window.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <algorithm>

#include "identity/profile.h"

namespace tavlex::gui {

namespace {

// How many rows are measured for the columns' widths at the most.
constexpr int kMeasuredRows = 50;
constexpr const char* kDefaultSize = "defaultSize";

QString size_key(const QDialog* window) { return QStringLiteral("Windows/%1/Size").arg(window->objectName()); }

// The window fits on its screen, with room around it.
QSize on_screen(const QDialog* window, QSize size) {
  if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.95);
  return size.expandedTo(window->minimumSize());
}

}  // namespace

QString workstation_settings_path() {
  const QString ini = QString::fromStdString(identity::kestrin_ini_path());
  if (ini.isEmpty()) return {};
  return ini.left(ini.lastIndexOf('/') + 1) + "TAVLEX.INI";
}

void size_table_window(QDialog* window, QTableView* view, const QList<int>& widths, int rows) {
  if (!window || !view || !view->model()) return;
  QHeaderView* header = view->horizontalHeader();
  view->verticalHeader()->setResizeContentsPrecision(kMeasuredRows);
  int total = 0;
  const int columns = view->model()->columnCount();
  for (int c = 0; c < columns; ++c) {
    const int least = c < widths.size() ? widths[c] : 0;
    const QAbstractItemView* cells = view;  // QTableView hides it; the item view shows it
    const int w = std::max({least, header->sectionSizeHint(c), cells->sizeHintForColumn(c)});
    view->setColumnWidth(c, w);
    total += w;
  }
  header->setStretchLastSection(true);

  // The view's size for `rows` rows and every column, then the window around it.
  const int frame = 2 * view->frameWidth();
  const int row = view->verticalHeader()->defaultSectionSize();
  const QSize wanted_view(
      total + view->verticalScrollBar()->sizeHint().width() + frame,
      header->sizeHint().height() + rows * row + view->horizontalScrollBar()->sizeHint().height() + frame);
  if (window->layout()) window->layout()->activate();
  const QSize around = window->sizeHint() - view->sizeHint();
  const QSize size = on_screen(window, (around + wanted_view).expandedTo(window->minimumSizeHint()));
  window->setProperty(kDefaultSize, size);

  QSize kept;
  const QString path = workstation_settings_path();
  if (!path.isEmpty()) kept = QSettings(path, QSettings::IniFormat).value(size_key(window)).toSize();
  window->resize(kept.isValid() ? on_screen(window, kept) : size);

  // Kept when the person gave it another size; forgotten when back at the default.
  QObject::connect(window, &QDialog::finished, window, [window] {
    const QString file = workstation_settings_path();
    if (file.isEmpty()) return;
    QSettings settings(file, QSettings::IniFormat);
    if (window->size() == window->property(kDefaultSize).toSize()) {
      if (settings.contains(size_key(window))) settings.remove(size_key(window));
    } else {
      settings.setValue(size_key(window), window->size());
    }
  });
}

QSize default_table_window_size(const QDialog* window) { return window->property(kDefaultSize).toSize(); }

}  // namespace tavlex::gui
