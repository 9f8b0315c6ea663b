#include "shell/gui/listing_view.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <utility>

#include "shell/gui/listing_model.h"

namespace tavlex::gui {

namespace {

// Draws a cell as the listing needs it: the highlight, the status picture or
// one line of text cut at the cell's edge. The texts are laid out once and
// kept (QStaticText), so a repaint draws glyphs instead of shaping every cell
// anew as the general item delegate does.
class ListingDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    if (selected) p->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    if (index.column() == 0) {
      const QPixmap pic = index.data(Qt::DecorationRole).value<QPixmap>();
      if (pic.isNull()) return;
      const QSize size = pic.deviceIndependentSize().toSize();
      p->drawPixmap(QRect(QPoint(option.rect.left() + (option.rect.width() - size.width()) / 2,
                                 option.rect.top() + (option.rect.height() - size.height()) / 2),
                          size),
                    pic);
      return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    if (laid_out_.size() > kKept) laid_out_.clear();
    auto it = laid_out_.find(text);
    if (it == laid_out_.end()) {
      it = laid_out_.insert(text, QStaticText(text));
      it->setTextFormat(Qt::PlainText);
      it->setPerformanceHint(QStaticText::AggressiveCaching);
    }
    const int margin = option.widget ? option.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1 : 3;
    const int y = option.rect.top() + (option.rect.height() - option.fontMetrics.height()) / 2;
    p->save();
    p->setClipRect(option.rect.adjusted(margin, 0, -margin, 0));
    p->setFont(option.font);
    // A cell may bring its own colour (the due-back of someone overdue).
    const QVariant own = index.data(Qt::ForegroundRole);
    p->setPen(own.isValid() ? own.value<QColor>()
                            : option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    p->drawStaticText(QPoint(option.rect.left() + margin, y), *it);
    p->restore();
  }

 private:
  static constexpr qsizetype kKept = 4096;  // texts kept laid out
  mutable QHash<QString, QStaticText> laid_out_;
};

}  // namespace

ListingView::ListingView(ListingModel* model, Hooks hooks, QWidget* parent)
    : QTableView(parent), model_(model), hooks_(std::move(hooks)) {
  setObjectName("listing");
  setModel(model);
  setItemDelegate(new ListingDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setShowGrid(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.isValid() && !busy() && hooks_.double_click) hooks_.double_click();
  });
  // The scroll bar's own moves (dragging it, its arrows and page areas, the
  // wheel) take the highlight along; a move made to show a row does not.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { scrolled_ = true; });
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] {
    if (!std::exchange(scrolled_, false)) return;
    keep_highlight_in_view();
  });
}

void ListingView::ensure_highlight() {
  if (model_->rowCount() == 0) return;
  const std::uint32_t recno = hooks_.current ? hooks_.current() : 0;
  if (currentIndex().isValid() && model_->row_of(recno) >= 0) return;
  // The record the table stands on is not shown (it went, or the table is
  // past its end): the first row is highlighted and the table goes there.
  setCurrentIndex(model_->index(0, 0));
}

void ListingView::keep_highlight_in_view() {
  const int rows = model_->rowCount();
  if (rows == 0 || busy()) return;
  const int height = viewport()->height();
  int first = rowAt(0), last = rowAt(height - 1);
  if (first < 0) return;
  if (last < 0) last = rows - 1;
  // Rows cut at the top or the bottom edge are not in view.
  if (rowViewportPosition(first) < 0 && first < last) ++first;
  if (rowViewportPosition(last) + rowHeight(last) > height && last > first) --last;
  const int row = currentIndex().row();
  if (row >= first && row <= last) return;
  const int target = row < first ? first : last;
  setCurrentIndex(model_->index(target, std::max(0, currentIndex().column())));
}

QItemSelectionModel::SelectionFlags ListingView::selectionCommand(const QModelIndex& index, const QEvent*) const {
  // Never a row less: Ctrl and a click on nothing do not take the highlight away.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

int ListingView::virtual_key(int k) {
  if (k == Qt::Key_Backspace) return 8;
  if (k == Qt::Key_Space) return 32;
  if (k == Qt::Key_Escape) return 27;
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F10) return 112 + (k - Qt::Key_F1);
  return 0;
}

bool ListingView::show_record(std::uint32_t recno) {
  const int row = model_->row_of(recno);
  if (row < 0) return false;
  const QModelIndex target = model_->index(row, std::max(0, currentIndex().column()));
  placing_ = true;
  setCurrentIndex(target);
  placing_ = false;
  scrollTo(target);
  viewport()->update();
  return true;
}

void ListingView::keyPressEvent(QKeyEvent* e) {
  if (busy()) return e->accept();
  switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return QTableView::keyPressEvent(e);
    case Qt::Key_Left:
      horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
      return e->accept();
    case Qt::Key_Right:
      horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      return e->accept();
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return QTableView::keyPressEvent(e);
    default:
      break;
  }
  if (hooks_.key) hooks_.key(virtual_key(e->key()), e->modifiers().testFlag(Qt::ControlModifier));
  e->accept();
}

void ListingView::mousePressEvent(QMouseEvent* e) {
  if (busy()) return e->accept();
  if (e->button() == Qt::RightButton) {
    if (hooks_.right_click) hooks_.right_click();
    return e->accept();
  }
  // Below the last row there is nothing to highlight: the highlight stays.
  if (!indexAt(e->position().toPoint()).isValid()) return e->accept();
  QTableView::mousePressEvent(e);
}

void ListingView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (busy() || e->button() != Qt::LeftButton) return e->accept();
  QTableView::mouseDoubleClickEvent(e);
}

bool ListingView::sync(shell::ListingRows::Check check) {
  // Rows that go or move carry the current index along; that is no move of
  // the highlight by the person.
  placing_ = true;
  const bool changed = model_->sync(check);
  placing_ = false;
  if (!changed) return false;
  if (hooks_.current) {
    const std::uint32_t recno = hooks_.current();
    if (model_->recno_at(currentIndex().row()) != recno) show_record(recno);
  }
  ensure_highlight();
  if (hooks_.rows_taken) hooks_.rows_taken();
  viewport()->update();
  return true;
}

bool ListingView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Paint) {
    ++paints_;
    // Rows that came, went, moved or changed on another workstation show now.
    if (!busy()) sync(shell::ListingRows::Check::Throttled);
  }
  return QTableView::viewportEvent(e);
}

void ListingView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (placing_ || busy() || !current.isValid()) return;
  if (hooks_.moved) hooks_.moved(model_->recno_at(current.row()));
}

QModelIndex ListingView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // Home and End go to the first and the last row, as in a browse.
  const int column = std::max(0, currentIndex().column());
  if (action == MoveHome && model_->rowCount() > 0) return model_->index(0, column);
  if (action == MoveEnd && model_->rowCount() > 0) return model_->index(model_->rowCount() - 1, column);
  return QTableView::moveCursor(action, modifiers);
}

}  // namespace tavlex::gui
