// The in-out listing as a table model over DUSER. The cells come from the
// listing's rows (ListingRows: a copy of the records in the controlling order,
// read again only when the table changed); sync() has the rows check the table
// (the view calls it before every paint, throttled) and tells the views about
// rows that came, went, moved or changed. A person who is overdue (automatic
// check-in off, due back earlier) has the due-back cell in red with the tooltip
// "Overdue since ..."; a timer redraws that column when the time slot changes.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "shell/listing_rows.h"

namespace tavlex::gui {

class ListingModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ListingModel(shell::ListingRows& rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Has the rows check the table as `check` says, then takes in rows read
  // again since the last call (here or elsewhere); true when it took any.
  bool sync(shell::ListingRows::Check check = shell::ListingRows::Check::Now);
  std::uint32_t recno_at(int row) const;
  int row_of(std::uint32_t recno) const;  // -1 when the record is not shown
  // Redraws the due-back column when the time slot changed since the last
  // call (the model's timer calls it every ten seconds).
  void mark_overdue();

 private:
  void take_rows();

  shell::ListingRows& rows_;
  std::uint64_t generation_ = 0;      // of the rows taken in
  std::vector<std::uint32_t> shown_;  // the record of each row, as the views know them
  QPixmap green_, yellow_, red_;
  QTimer overdue_timer_;
  std::int64_t slot_ = 0;  // of the last overdue marking
};

}  // namespace tavlex::gui
