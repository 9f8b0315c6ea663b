// The log review's browse as a table model over a log open in the current
// work area: newest entry first, rows read on demand through the index by
// admin::LogRows, so a log of any length opens at once.
#pragma once

#include <QAbstractTableModel>

#include "admin/log_review.h"

namespace tavlex::admin::gui {

class LogModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  LogModel(Env& env, LogKind kind, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Re-reads the log (after an erase or a print).
  void resync();
  // The column widths in pixels.
  static QList<int> widths(LogKind kind);
  const LogRows& rows() const { return rows_; }

 private:
  LogKind kind_;
  mutable LogRows rows_;
};

}  // namespace tavlex::admin::gui
