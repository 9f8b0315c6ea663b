/*
 * A status bar holding one centred, stretching label that shows either the resting text or a
 * passing message, with no size grip.
 */
#include "shell/gui/message_bar.h"

namespace tavlex::gui {

MessageBar::MessageBar(const QString& resting, QWidget* parent)
    : QStatusBar(parent), resting_(resting), label_(new QLabel(resting, this)) {
  setObjectName("messageBar");
  label_->setObjectName("messageText");
  label_->setAlignment(Qt::AlignCenter);
  addWidget(label_, 1);
  setSizeGripEnabled(false);
}

void MessageBar::show_message(const QString& text) { label_->setText(text.isEmpty() ? resting_ : text); }

void MessageBar::set_resting(const QString& resting) {
  // Compared before resting_ changes, so only a resting text on show is swapped at once.
  if (label_->text() == resting_) label_->setText(resting);
  resting_ = resting;
}

}  // namespace tavlex::gui
