/*
 * Implements the program's message boxes on QMessageBox, all through one private ask() that
 * records each request in file-level state and then either returns a test's preset answer or runs
 * a modal box. The four public boxes differ only in icon, buttons and default button, and that
 * state is shared by every instance.
 */
#include "util/gui/message_boxes.h"

namespace tavlex::gui {

namespace {
QMessageBox::StandardButton next_answer = QMessageBox::NoButton;
QString last_text;
QString last_title;
QMessageBox::Icon last_icon = QMessageBox::NoIcon;
}  // namespace

void QtMessageBoxes::setNextAnswer(QMessageBox::StandardButton answer) { next_answer = answer; }
QString QtMessageBoxes::lastText() { return last_text; }
QString QtMessageBoxes::lastTitle() { return last_title; }
QMessageBox::Icon QtMessageBoxes::lastIcon() { return last_icon; }

QMessageBox::StandardButton QtMessageBoxes::ask(QMessageBox::Icon icon, const std::string& title,
                                                const std::string& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton default_button) {
  // Recorded before the preset is checked, so a test can read the text, title and icon of a box
  // that was never shown.
  last_text = QString::fromStdString(text);
  last_title = QString::fromStdString(title);
  last_icon = icon;
  if (next_answer != QMessageBox::NoButton) {
    auto answer = next_answer;
    // Cleared at once, so a preset answers exactly one box; the next one is shown again unless
    // another answer is set.
    next_answer = QMessageBox::NoButton;
    return answer;
  }
  QMessageBox box(icon, last_title, last_text, buttons, parent_);
  if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void QtMessageBoxes::stop(const std::string& text, const std::string& title) {
  ask(QMessageBox::Critical, title, text, QMessageBox::Ok);
}

bool QtMessageBoxes::yes_no(const std::string& text, const std::string& title) {
  return ask(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

bool QtMessageBoxes::warn_yes_no(const std::string& text, const std::string& title) {
  return ask(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void QtMessageBoxes::info(const std::string& text, const std::string& title) {
  ask(QMessageBox::Information, title, text, QMessageBox::Ok);
}

}  // namespace tavlex::gui
