// "Tavlex Logon": asks for the person's name when neither the network nor the
// workstation's initialisation file gives one. Letters are turned to upper
// case as they are typed; the field takes 64 characters and shows 40. There
// is no cancel button: closing the dialog any other way than "&Ok" leaves it
// not accepted.
#pragma once

#include <QDialog>

#include "identity/logon.h"

class QLineEdit;
class QPushButton;

namespace tavlex::identity::gui {

class LogonDialog final : public QDialog {
  Q_OBJECT
public:
  explicit LogonDialog(QWidget* parent = nullptr);
  void setUserName(const QString& name);
  QString userName() const;

private:
  QLineEdit* edit_;
  QPushButton* ok_;
};

// The log-on port on top of the dialog.
class LogonPrompt final : public LogonPort {
public:
  explicit LogonPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  std::optional<std::string> ask_user_name(const std::string& slot) override;

private:
  QWidget* parent_;
};

}  // namespace tavlex::identity::gui
