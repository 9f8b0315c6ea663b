// The in-out listing as a table model over DUSER. The cells are read from the
// person table whenever a view asks for them; the model keeps only which
// record each row is, and sync() walks the controlling order again (the view
// calls it before every paint), telling the views about rows that came, went
// or moved.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QPixmap>
#include <cstdint>
#include <vector>

#include "shell/listing_rows.h"

namespace tavlex::gui {

class ListingModel final : public QAbstractTableModel {
  Q_OBJECT
public:
  ListingModel(store::Session& db, const ProgramState& st, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Reads the order again; true when the rows changed.
  bool sync();
  std::uint32_t recno_at(int row) const;
  int row_of(std::uint32_t recno) const;  // -1 when the record is not shown

private:
  mutable shell::ListingRows rows_;
  std::vector<std::uint32_t> shown_;
  QPixmap green_, yellow_, red_;
};

}  // namespace tavlex::gui
