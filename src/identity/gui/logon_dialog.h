// "Tavlex Logon": asks for the person's name when neither the network nor the
// workstation's initialisation file gives one. It says what to type; letters
// are turned to upper case as they are typed; the field takes 64 characters
// and shows 40. "&Ok" signs on, "&Cancel" (or Escape, or the close box) ends
// the program without a message, and a check box keeps the name in the
// initialisation file for the next start.
#pragma once

#include <QDialog>

#include "identity/logon.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavlex::identity::gui {

class LogonDialog final : public QDialog {
  Q_OBJECT
 public:
  // `ini_path`: where the name would be kept; empty hides the check box.
  explicit LogonDialog(QWidget* parent = nullptr, const QString& ini_path = {});
  void setUserName(const QString& name);
  QString userName() const;
  bool rememberName() const;

 private:
  QLineEdit* edit_;
  QCheckBox* remember_;
  QPushButton* ok_;
};

// The log-on port on top of the dialog.
class LogonPrompt final : public LogonPort {
 public:
  explicit LogonPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  std::optional<std::string> ask_user_name(const std::string& slot) override;
  bool cancelled() const override { return cancelled_; }
  bool remember() const override { return remember_; }

 private:
  QWidget* parent_;
  bool cancelled_ = false;
  bool remember_ = false;
};

}  // namespace tavlex::identity::gui
