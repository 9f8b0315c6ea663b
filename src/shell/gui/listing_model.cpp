/*
 * Presents ListingRows as a Qt table. `shown_` holds the record number of each row as the views
 * last learned it, and is checked against the rows' current record numbers. `sync()` refreshes the
 * rows; when their generation moved on, `take_rows()` fixes the row count, moves persistent
 * indexes by record and repaints every cell. Until then, `data()` draws a row whose record differs
 * from `shown_` as blank, so a row never shows another record's values. A ten-second timer
 * repaints the due-back column only when the rows' time slot changes.
 */
#include "shell/gui/listing_model.h"

#include <QColor>
#include <algorithm>
#include <unordered_map>

#include "shell/overdue.h"
#include "util/gui/resource_library.h"
#include "util/text.h"

namespace tavlex::gui {

namespace {
constexpr QSize kPictureSize(16, 16);
constexpr int kDueBackColumn = 3;
constexpr int kOverdueCheckMs = 10'000;
}  // namespace

ListingModel::ListingModel(shell::ListingRows& rows, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(rows),
      green_(picture("GRN", kPictureSize)),
      yellow_(picture("YEL", kPictureSize)),
      red_(picture("RED", kPictureSize)) {
  // Rows are read and taken in here, before any view holds indexes, so `shown_` and `generation_`
  // start in step with the rows without insert notifications.
  rows_.refresh(shell::ListingRows::Check::Now);
  shown_ = rows_.recnos();
  generation_ = rows_.generation();
  slot_ = rows_.slot_now();
  overdue_timer_.setInterval(kOverdueCheckMs);
  connect(&overdue_timer_, &QTimer::timeout, this, &ListingModel::mark_overdue);
  overdue_timer_.start();
}

void ListingModel::mark_overdue() {
  const std::int64_t slot = rows_.slot_now();
  // Within one time slot the overdue states are treated as unchanged, so most timer ticks repaint
  // nothing.
  if (slot == slot_) return;
  slot_ = slot;
  if (!shown_.empty()) emit dataChanged(index(0, kDueBackColumn), index(rowCount() - 1, kDueBackColumn));
}

int ListingModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int ListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shell::kListingColumns; }

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= shell::kListingColumns) return {};
  const auto r = static_cast<std::size_t>(index.row());
  // Red text and the "since" tooltip apply only to the due-back cell, and only while the row's
  // record still matches what the views know.
  if (index.column() == kDueBackColumn && (role == Qt::ForegroundRole || role == Qt::ToolTipRole) &&
      rows_.recno(r) == shown_[r] && rows_.overdue(r)) {
    if (role == Qt::ForegroundRole) return QColor(Qt::red);
    return QString::fromStdString(shell::overdue_since(rows_.row(r)));
  }
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole) return {};
  const bool picture_cell = index.column() == 0;
  // Column 0 answers only the decoration role and every other column only display or tooltip. For
  // example, column 0 asked for display text gets an empty variant.
  if (picture_cell != (role == Qt::DecorationRole)) return {};
  // Rows read again but not yet taken in draw blank until they are.
  if (rows_.recno(r) != shown_[r]) return {};
  const shell::ListingRow row = rows_.row(r);
  // Any picture code other than "GRN" or "YEL" draws the red picture.
  if (picture_cell) return row.picture == "GRN" ? green_ : row.picture == "YEL" ? yellow_ : red_;
  return QString::fromStdString(util::rtrim(row.text[static_cast<std::size_t>(index.column())]));
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= shell::kListingColumns) return {};
  if (role == Qt::ToolTipRole && section <= 1)
    return section == 0 ? QStringLiteral("Click to sort by status (F7)") : QStringLiteral("Click to sort by name (F7)");
  if (role != Qt::DisplayRole) return {};
  return QString::fromStdString(shell::listing_headers()[static_cast<std::size_t>(section)]);
}

bool ListingModel::sync(shell::ListingRows::Check check) {
  rows_.refresh(check);
  if (rows_.generation() == generation_) return false;
  take_rows();
  return true;
}

void ListingModel::take_rows() {
  generation_ = rows_.generation();
  const std::vector<std::uint32_t>& now = rows_.recnos();
  const int had = rowCount(), has = static_cast<int>(now.size());
  // The count is fixed first, at the end of the table, so the layout change below works on equal
  // lengths. New rows hold record 0 until `shown_` is replaced.
  if (has > had) {
    beginInsertRows({}, had, has - 1);
    shown_.resize(now.size(), 0);
    endInsertRows();
  } else if (has < had) {
    beginRemoveRows({}, has, had - 1);
    shown_.resize(now.size());
    endRemoveRows();
  }
  // Each persistent index follows the record it showed. If record 42 moves from row 3 to row 0,
  // its index goes to row 0; a record no longer listed gets an invalid index.
  if (shown_ != now) {
    emit layoutAboutToBeChanged();
    std::unordered_map<std::uint32_t, int> row_of_record;
    row_of_record.reserve(now.size());
    for (std::size_t r = 0; r < now.size(); ++r) row_of_record.emplace(now[r], static_cast<int>(r));
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& i : from) {
      auto it = row_of_record.find(shown_[static_cast<std::size_t>(i.row())]);
      to << (it == row_of_record.end() ? QModelIndex() : index(it->second, i.column()));
    }
    shown_ = now;
    changePersistentIndexList(from, to);
    emit layoutChanged();
  }
  // The same records may hold other values now.
  if (!shown_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

std::uint32_t ListingModel::recno_at(int row) const {
  // An invalid index's row of -1, or a row past the end, gives 0.
  return row >= 0 && row < rowCount() ? shown_[static_cast<std::size_t>(row)] : 0;
}

int ListingModel::row_of(std::uint32_t recno) const {
  // A linear search, so the first row holding the record wins.
  auto it = std::find(shown_.begin(), shown_.end(), recno);
  return it == shown_.end() ? -1 : static_cast<int>(it - shown_.begin());
}

}  // namespace tavlex::gui
