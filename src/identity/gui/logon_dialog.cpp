#include "identity/gui/logon_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace tavlex::identity::gui {

namespace {

constexpr int kNameWidth = 64;
constexpr int kVisible = 40;

// Turns every letter to upper case as it is typed or pasted.
class UpperCase final : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

LogonDialog::LogonDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("LogonDialog");
  setWindowTitle("Tavlex Logon");
  setModal(true);

  auto* label = new QLabel("User Name:", this);
  label->setObjectName("userNameLabel");

  edit_ = new QLineEdit(this);
  edit_->setObjectName("userNameEdit");
  edit_->setMaxLength(kNameWidth);
  edit_->setValidator(new UpperCase(edit_));
  const QFontMetrics fm(edit_->font());
  edit_->setFixedWidth(fm.averageCharWidth() * kVisible + 12);  // 40 characters in view
  label->setBuddy(edit_);

  ok_ = new QPushButton("&Ok", this);
  ok_->setObjectName("okButton");
  ok_->setDefault(true);
  ok_->setFixedWidth(144);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(ok_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void LogonDialog::setUserName(const QString& name) { edit_->setText(name.trimmed().toUpper().left(kNameWidth)); }

QString LogonDialog::userName() const { return edit_->text(); }

std::optional<std::string> LogonPrompt::ask_user_name(const std::string& slot) {
  LogonDialog dialog(parent_);
  dialog.setUserName(QString::fromStdString(slot));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.userName().toStdString();
}

}  // namespace tavlex::identity::gui
