// The browse of the in-out listing: one highlighted row, the moving keys of a
// browse (Up, Down, Page Up, Page Down, Home, End; Left and Right scroll the
// columns), every other key handed on as a virtual-key code for the
// incremental search, a double click and a right click. Before a paint the
// rows check whether the table changed (at most every half second) and are
// read again when it did.
//
// While the table has rows exactly one row is highlighted, and it is in view:
// a click below the last row keeps it, and scrolling with the scroll bar or
// the wheel takes it along to the nearest row in view, as a browse does.
#pragma once

#include <QTableView>
#include <functional>

#include "shell/listing_rows.h"

namespace tavlex::gui {

class ListingModel;

class ListingView final : public QTableView {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<bool()> busy;                   // the update walks the table: ignore input
    std::function<void(int key, bool ctrl)> key;  // any key that is not for moving
    std::function<void(std::uint32_t)> moved;     // the highlight went to this record
    std::function<std::uint32_t()> current;       // the record the table is positioned on
    std::function<void()> double_click;
    std::function<void()> right_click;
    std::function<void()> rows_taken;  // rows read again were taken in
  };
  ListingView(ListingModel* model, Hooks hooks, QWidget* parent = nullptr);

  ListingModel* listing_model() const { return model_; }
  // Highlights the record's row and brings it into view (false when not shown).
  bool show_record(std::uint32_t recno);
  // Takes in rows read again (having them check the table as `check` says);
  // the highlight stays on the record the table is positioned on, and the
  // table's record pointer does not move. True when rows were taken in.
  bool sync(shell::ListingRows::Check check);
  int paints() const { return paints_; }
  // A table with rows always has a highlighted row: when the record the table
  // stands on is not shown, the first row is highlighted and the table goes
  // there.
  void ensure_highlight();

  // The virtual-key code of a Qt key: 8 backspace, 32 space, 48-57 digits,
  // 65-90 letters, 112-121 F1-F10, 27 Esc; 0 for anything else.
  static int virtual_key(int qt_key);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;

 private:
  bool busy() const { return hooks_.busy && hooks_.busy(); }
  // The highlight onto the nearest row wholly in view, after the person
  // scrolled it out.
  void keep_highlight_in_view();

  ListingModel* model_;
  Hooks hooks_;
  bool placing_ = false;
  bool scrolled_ = false;  // the person moved the scroll bar
  int paints_ = 0;
};

}  // namespace tavlex::gui
