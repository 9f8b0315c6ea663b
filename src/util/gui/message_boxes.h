// The message boxes of the program as Qt message boxes. A yes/no box asks
// before something is erased or deleted, so Enter answers "No". Tests set the
// next answer beforehand; the box is then not shown at all and its text is
// kept for the test to read.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "util/ports.h"

namespace tavlex::gui {

class QtMessageBoxes final : public util::MessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }

  void stop(const std::string& text, const std::string& title = "Stop!") override;
  bool yes_no(const std::string& text, const std::string& title = "Please, select") override;
  void info(const std::string& text, const std::string& title) override;
  bool warn_yes_no(const std::string& text, const std::string& title) override;

  // Test hooks: the answer of the next box (QMessageBox::NoButton: show it).
  static void setNextAnswer(QMessageBox::StandardButton answer);
  static QString lastText();
  static QString lastTitle();
  static QMessageBox::Icon lastIcon();

 private:
  QMessageBox::StandardButton ask(QMessageBox::Icon icon, const std::string& title, const std::string& text,
                                  QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton default_button = QMessageBox::NoButton);
  QWidget* parent_;
};

}  // namespace tavlex::gui
