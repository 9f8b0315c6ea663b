// The message bar along the bottom of the main window: the installation's
// name, centred, while nothing else is pointed at; a menu item's or a bar
// button's message while it is highlighted.
#pragma once

#include <QLabel>
#include <QStatusBar>

namespace tavlex::gui {

class MessageBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit MessageBar(const QString& resting, QWidget* parent = nullptr);
  void show_message(const QString& text);  // empty: back to the resting text
  // A new resting text (the installation's name changed); a message shown
  // now stays until the next one.
  void set_resting(const QString& resting);
  QString text() const { return label_->text(); }

 private:
  QString resting_;
  QLabel* label_;
};

}  // namespace tavlex::gui
