/*
 * Serves a log to table views in one of two layouts chosen by the kind: six columns for Acty and
 * five otherwise, with headers and widths from parallel lists that must stay in step with
 * columnCount. Each cell is read from rows_ by row number only when a view asks for it. resync
 * resets the model around rows_.reset(), so views drop every cached index.
 */
#include "admin/gui/log_model.h"

#include <QBrush>
#include <QColor>

#include "util/text.h"

namespace tavlex::admin::gui {

namespace {

// Kept in column order; data maps the same positions, so a reorder here must be made there too.
const char* const kActyHeaders[] = {"App", "Description", "Date", "Time", "User Name", "Check-Out Comments"};
const char* const kErrsHeaders[] = {"App", "Description", "Date", "Time", "User Name"};

}  // namespace

LogModel::LogModel(Env& env, LogKind kind, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), rows_(env, kind) {}

int LogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.count(); }

int LogModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return kind_ == LogKind::Acty ? 6 : 5;
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
  // Column 5 (the comments) falls to the default case, and this bound check keeps Errs logs, which
  // have five columns, from ever reaching it.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  // Fixed black on white whatever the platform theme.
  if (role == Qt::ForegroundRole) return QBrush(Qt::black);
  if (role == Qt::BackgroundRole) return QBrush(QColor(255, 255, 255));
  if (role != Qt::DisplayRole) return {};
  const LogEntry& e = rows_.at(index.row());
  // Without the fields' trailing blanks, which would count in the columns' widths.
  auto text = [](const std::string& field) { return QString::fromStdString(util::rtrim(field)); };
  switch (index.column()) {
    case 0:
      return text(e.app);
    case 1:
      return text(e.description);
    case 2:
      return text(e.date);
    case 3:
      return text(e.time);
    case 4:
      return text(e.user);
    default:
      return text(e.comments);
  }
}

QVariant LogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  return QString(kind_ == LogKind::Acty ? kActyHeaders[section] : kErrsHeaders[section]);
}

Qt::ItemFlags LogModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void LogModel::resync() {
  beginResetModel();
  rows_.reset();
  endResetModel();
}

QList<int> LogModel::widths(LogKind kind) {
  if (kind == LogKind::Acty) return {30, 150, 65, 65, 150, 200};
  return {30, 200, 65, 65, 280};
}

}  // namespace tavlex::admin::gui
