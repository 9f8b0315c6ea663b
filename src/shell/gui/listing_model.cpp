#include "shell/gui/listing_model.h"

#include <algorithm>
#include <unordered_map>

#include "util/gui/resource_library.h"
#include "util/text.h"

namespace tavlex::gui {

namespace {
constexpr QSize kPictureSize(16, 16);
}

ListingModel::ListingModel(store::Session& db, const ProgramState& st, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(db, st),
      green_(picture("GRN", kPictureSize)),
      yellow_(picture("YEL", kPictureSize)),
      red_(picture("RED", kPictureSize)) {
  shown_ = rows_.walk();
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
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole) return {};
  if (index.column() == 0) {
    if (role != Qt::DecorationRole) return {};
    const std::string pic = rows_.read(shown_[static_cast<std::size_t>(index.row())]).picture;
    if (pic.empty()) return {};
    return pic == "GRN" ? green_ : pic == "YEL" ? yellow_ : red_;
  }
  if (role == Qt::DecorationRole) return {};
  const shell::ListingRow row = rows_.read(shown_[static_cast<std::size_t>(index.row())]);
  return QString::fromStdString(util::rtrim(row.text[static_cast<std::size_t>(index.column())]));
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= shell::kListingColumns)
    return {};
  return QString::fromStdString(shell::listing_headers()[static_cast<std::size_t>(section)]);
}

bool ListingModel::sync() {
  std::vector<std::uint32_t> now = rows_.walk();
  if (now == shown_) return false;
  const int had = rowCount(), has = static_cast<int>(now.size());
  if (has > had) {
    beginInsertRows({}, had, has - 1);
    shown_.resize(now.size(), 0);
    endInsertRows();
  } else if (has < had) {
    beginRemoveRows({}, has, had - 1);
    shown_.resize(now.size());
    endRemoveRows();
  }
  if (shown_ != now) {
    emit layoutAboutToBeChanged();
    std::unordered_map<std::uint32_t, int> row_of_record;
    for (std::size_t r = 0; r < now.size(); ++r) row_of_record.emplace(now[r], static_cast<int>(r));
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& i : from) {
      auto it = row_of_record.find(shown_[static_cast<std::size_t>(i.row())]);
      to << (it == row_of_record.end() ? QModelIndex() : index(it->second, i.column()));
    }
    shown_ = std::move(now);
    changePersistentIndexList(from, to);
    emit layoutChanged();
  }
  return true;
}

std::uint32_t ListingModel::recno_at(int row) const {
  return row >= 0 && row < rowCount() ? shown_[static_cast<std::size_t>(row)] : 0;
}

int ListingModel::row_of(std::uint32_t recno) const {
  auto it = std::find(shown_.begin(), shown_.end(), recno);
  return it == shown_.end() ? -1 : static_cast<int>(it - shown_.begin());
}

}  // namespace tavlex::gui
