/*
 * Builds the log-on dialog in code and gives each widget an object name so it can be found by that
 * name. LogonPrompt creates a fresh dialog for each question, runs it modally and records whether
 * it was cancelled and whether the name should be kept; the caller reads both after ask_user_name.
 */
#include "identity/gui/logon_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "identity/profile.h"
#include "util/gui/fit_contents.h"
#include "util/gui/upper_case.h"

namespace tavlex::identity::gui {

namespace {

// The 64-character limit on the name, the 40 characters kept in view, and the Ok button's minimum
// width in pixels.
constexpr int kNameWidth = 64;
constexpr int kVisible = 40;
constexpr int kOkWidth = 144;

}  // namespace

LogonDialog::LogonDialog(QWidget* parent, const QString& ini_path) : QDialog(parent) {
  setObjectName("LogonDialog");
  setWindowTitle("Tavlex Logon");
  setModal(true);

  auto* intro = new QLabel(
      "Neither the network nor this workstation says who you are. Type your name as the board "
      "lists it, for example JOHN SMITH.",
      this);
  intro->setObjectName("intro");
  intro->setWordWrap(true);

  auto* label = new QLabel("User Name:", this);
  label->setObjectName("userNameLabel");

  edit_ = new QLineEdit(this);
  edit_->setObjectName("userNameEdit");
  edit_->setMaxLength(kNameWidth);
  tavlex::gui::upper_as_typed(edit_);
  const QFontMetrics fm(edit_->font());
  // For example, an average character width of 7 pixels gives 7 * 40 + 12 = 292 pixels; the extra
  // 12 allows for the field's margins.
  edit_->setMinimumWidth(fm.averageCharWidth() * kVisible + 12);  // 40 characters in view
  label->setBuddy(edit_);

  remember_ = new QCheckBox("&Remember my name on this workstation", this);
  remember_->setObjectName("rememberName");
  remember_->setToolTip("Keeps the name in " + ini_path + ", so that this dialog is not shown again.");
  // With no place to keep the name, the check box is hidden.
  remember_->setVisible(!ini_path.isEmpty());

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
  ok_->setObjectName("okButton");
  ok_->setDefault(true);
  ok_->setMinimumWidth(kOkWidth);
  QPushButton* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("cancelButton");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addSpacing(4);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(remember_);
  layout->addWidget(buttons);
  tavlex::gui::fit_contents(this);
}

void LogonDialog::setUserName(const QString& name) {
  // A preset name follows the same rules as typing: "  john smith " becomes "JOHN SMITH", cut to
  // 64 characters.
  edit_->setText(tavlex::gui::upper_text(name.trimmed()).left(kNameWidth));
}

QString LogonDialog::userName() const { return edit_->text(); }

// A hidden check box counts as unchecked even if its checked state is set.
bool LogonDialog::rememberName() const { return !remember_->isHidden() && remember_->isChecked(); }

std::optional<std::string> LogonPrompt::ask_user_name(const std::string& slot) {
  LogonDialog dialog(parent_, QString::fromStdString(kestrin_ini_path()));
  dialog.setUserName(QString::fromStdString(slot));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Both flags are overwritten on every call, so they describe only the latest dialog.
  cancelled_ = !accepted;
  remember_ = accepted && dialog.rememberName();
  if (!accepted) return std::nullopt;
  return dialog.userName().toStdString();
}

}  // namespace tavlex::identity::gui
