/*
 * Builds the bar from bar_buttons in order. Each entry is a fixed-size flat tool button whose
 * click calls `run` with its item, so the bar starts the same commands as the menu. A fixed-width
 * gap widget goes before each button that opens a group. The status icon label is made once,
 * placed by hand over the bar, and later calls change only its picture, name and tip.
 */
#include "shell/gui/button_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "shell/commands.h"
#include "util/gui/resource_library.h"

namespace tavlex::gui {

ButtonBar::ButtonBar(std::function<void(int)> run, QWidget* parent) : QToolBar(parent) {
  setObjectName("buttonBar");
  setMovable(false);
  setFloatable(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setCursor(pointer("HAND"));
  // Pictures are 4 pixels smaller than the button each way, which gives 38 by 41.
  setIconSize(QSize(kButtonWidth - 4, kButtonHeight - 4));
  layout()->setSpacing(0);
  setContentsMargins(2, 2, 2, 2);
  setMinimumHeight(kButtonHeight + 6);

  for (const auto& b : shell::bar_buttons()) {
    const shell::Command* c = shell::find_command(b.item);
    if (b.gap_before) {
      auto* gap = new QWidget(this);
      gap->setFixedWidth(kGap);
      addWidget(gap);
    }
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("button%1").arg(b.item));
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setAutoRaise(true);  // flat, raised only under the pointer
    button->setIcon(QIcon(picture(QString::fromStdString(c->bitmap), iconSize())));
    button->setIconSize(iconSize());
    button->setFocusPolicy(Qt::NoFocus);
    // The button's own bar message wins; a command without one shows its menu message.
    const std::string& message = c->bar_message.empty() ? c->message : c->bar_message;
    button->setStatusTip(QString::fromStdString(message));
    // The action, and the key that does the same from anywhere in the window.
    button->setToolTip(QStringLiteral("%1 (%2)").arg(QString::fromStdString(message), QString::fromStdString(c->key)));
    int item = b.item;
    connect(button, &QToolButton::clicked, this, [run, item] { run(item); });
    addWidget(button);
  }
}

QLabel* ButtonBar::create_status_control(const QString& icon_name, const QString& tip) {
  if (!status_) {
    status_ = new QLabel(this);
    status_->setObjectName("statusIcon");
    // The label is not added to the toolbar's layout, so this fixed geometry alone decides where
    // it sits, whatever the buttons occupy.
    status_->setGeometry(576, 7, 32, 32);
    status_->setFrameShape(QFrame::NoFrame);
    status_->show();
  }
  // Repeat calls reuse the existing label and only update it.
  set_status_icon(icon_name, tip);
  return status_;
}

// Does nothing until create_status_control has made the label.
void ButtonBar::set_status_icon(const QString& icon_name, const QString& tip) {
  if (status_) {
    status_->setPixmap(picture(icon_name, QSize(32, 32)));
    // The icon's name is stored as a property, so the shown icon can be identified later.
    status_->setProperty("iconName", icon_name);
    status_->setToolTip(tip);
  }
}

}  // namespace tavlex::gui
