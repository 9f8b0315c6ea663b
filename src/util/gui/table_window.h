// The windows that show a table (the users, the activity log, the error log):
// they open large enough for about fifteen rows, each column as wide as its
// header and its contents need (at least its given width), the last column
// taking what room is left. A size the person gives the window is kept for the
// next time, per workstation, in "TAVLEX.INI" beside the workstation's
// "KESTRIN.INI".
#pragma once

#include <QList>
#include <QSize>
#include <QString>

class QDialog;
class QTableView;

namespace tavlex::gui {

// Where this workstation keeps the program's own window settings; empty when
// none can be worked out.
QString workstation_settings_path();

// Sizes `view`'s columns and `window` as said above; `widths` are the columns'
// least widths. The window's object name is the key of its kept size. Only the
// first rows are measured, so that a log of any length opens at once.
void size_table_window(QDialog* window, QTableView* view, const QList<int>& widths, int rows = 15);

// The size `window` opens at before any kept size (for tests).
QSize default_table_window_size(const QDialog* window);

}  // namespace tavlex::gui
