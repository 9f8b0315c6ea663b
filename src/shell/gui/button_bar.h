// The button bar along the top of the main window: eleven flat picture
// buttons of 42 by 45 pixels (F1; F2 to F10; Esc), the hand pointer over it,
// each button's message in the message bar while the pointer rests on it and
// in its tool tip with its key.
// The search field and the status icon control sit in the same strip.
#pragma once

#include <QToolBar>
#include <functional>

class QLabel;

namespace tavlex::gui {

class ButtonBar : public QToolBar {
  Q_OBJECT
 public:
  static constexpr int kButtonWidth = 42;
  static constexpr int kButtonHeight = 45;
  static constexpr int kGap = 8;

  ButtonBar(std::function<void(int)> run, QWidget* parent = nullptr);

  // The status icon control: 32 by 32, 7 from the top and 576 from the left;
  // its tool tip says the signed-on person's status.
  QLabel* create_status_control(const QString& icon_name, const QString& tip);
  void set_status_icon(const QString& icon_name, const QString& tip);
  QLabel* status_control() const { return status_; }

 private:
  QLabel* status_ = nullptr;
};

}  // namespace tavlex::gui
