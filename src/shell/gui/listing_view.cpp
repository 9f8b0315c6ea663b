#include "shell/gui/listing_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include "shell/gui/listing_model.h"

namespace tavlex::gui {

ListingView::ListingView(ListingModel* model, Hooks hooks, QWidget* parent)
    : QTableView(parent), model_(model), hooks_(std::move(hooks)) {
  setObjectName("listing");
  setModel(model);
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
  QTableView::mousePressEvent(e);
}

void ListingView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (busy() || e->button() != Qt::LeftButton) return e->accept();
  QTableView::mouseDoubleClickEvent(e);
}

bool ListingView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Paint) {
    ++paints_;
    // Rows that came, went or moved on another workstation show now; the
    // highlight stays on the record the table is positioned on.
    if (!busy() && model_->sync() && hooks_.current) {
      const std::uint32_t recno = hooks_.current();
      if (model_->recno_at(currentIndex().row()) != recno) show_record(recno);
    }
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
