/*
 * Implements the first-run dialog. Three radio buttons each own their input fields. update_buttons
 * keeps the enabled fields and the Ok button in step with the selected radio and the typed text.
 * choice() reads the widgets into a DataDirChoice, and FirstRunPrompt runs the dialog modally. A
 * process-wide, one-shot answer can replace the folder picker.
 */
#include "identity/gui/first_run_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>

#include "ui_FirstRunDialog.h"

namespace tavlex::identity::gui {

namespace {

// The outer optional says whether a preset answer is waiting; the inner one is that answer, where
// none means the picker was cancelled.
std::optional<std::optional<QString>>& next_directory() {
  static std::optional<std::optional<QString>> next;
  return next;
}

}  // namespace

FirstRunDialog::FirstRunDialog(const QString& personal_dir, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FirstRunDialog>()) {
  ui_->setupUi(this);
  ui_->personalPath->setText(personal_dir);
  // Without a personal folder the Personal option cannot be selected.
  ui_->personalRadio->setEnabled(!personal_dir.isEmpty());
  // The parent field for a new folder starts at the home directory.
  ui_->newParentEdit->setText(QDir::homePath());
  connect(ui_->existingBrowse, &QPushButton::clicked, this, [this] { browse(ui_->existingEdit); });
  connect(ui_->newBrowse, &QPushButton::clicked, this, [this] { browse(ui_->newParentEdit); });
  for (QRadioButton* radio : {ui_->existingRadio, ui_->newRadio, ui_->personalRadio})
    connect(radio, &QRadioButton::toggled, this, &FirstRunDialog::update_buttons);
  for (QLineEdit* edit : {ui_->existingEdit, ui_->newParentEdit, ui_->newNameEdit})
    connect(edit, &QLineEdit::textChanged, this, &FirstRunDialog::update_buttons);
  connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Called once here so the initial enabled state and Ok state match the starting widgets.
  update_buttons();
}

FirstRunDialog::~FirstRunDialog() = default;

DataDirChoice FirstRunDialog::choice() const {
  if (ui_->newRadio->isChecked())
    return {DataDirChoice::Kind::New,
            QDir(ui_->newParentEdit->text().trimmed()).filePath(ui_->newNameEdit->text().trimmed()).toStdString()};
  // The personal path is taken exactly as shown, without trimming.
  if (ui_->personalRadio->isChecked()) return {DataDirChoice::Kind::Personal, ui_->personalPath->text().toStdString()};
  // Existing is the fallback whenever neither of the other radios is checked.
  return {DataDirChoice::Kind::Existing, ui_->existingEdit->text().trimmed().toStdString()};
}

void FirstRunDialog::setNextDirectory(std::optional<QString> dir) { next_directory() = std::move(dir); }

void FirstRunDialog::browse(QLineEdit* edit) {
  std::optional<QString> dir;
  // A preset answer is used once and then cleared, so the next browse opens the real picker.
  if (next_directory()) {
    dir = *next_directory();
    next_directory().reset();
  } else {
    const QString picked = QFileDialog::getExistingDirectory(this, windowTitle(), edit->text());
    // An empty result from the picker means it was cancelled, and the field keeps its text.
    if (!picked.isEmpty()) dir = picked;
  }
  if (dir) edit->setText(*dir);
}

void FirstRunDialog::update_buttons() {
  const bool existing = ui_->existingRadio->isChecked(), made = ui_->newRadio->isChecked();
  ui_->existingEdit->setEnabled(existing);
  ui_->existingBrowse->setEnabled(existing);
  for (QWidget* w : {static_cast<QWidget*>(ui_->newParentEdit), static_cast<QWidget*>(ui_->newBrowse),
                     static_cast<QWidget*>(ui_->newNameEdit)})
    w->setEnabled(made);
  // Personal is always complete. Existing needs a non-blank path. New needs both a parent and a
  // name that are not blank.
  bool complete = ui_->personalRadio->isChecked();
  if (existing) complete = !ui_->existingEdit->text().trimmed().isEmpty();
  if (made) complete = !ui_->newParentEdit->text().trimmed().isEmpty() && !ui_->newNameEdit->text().trimmed().isEmpty();
  ui_->buttons->button(QDialogButtonBox::Ok)->setEnabled(complete);
}

std::optional<DataDirChoice> FirstRunPrompt::ask_data_dir(const std::string& personal_dir) {
  FirstRunDialog dialog(QString::fromStdString(personal_dir), parent_);
  // Any result other than Accepted, such as Cancel, Escape or the close box, gives none.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}

}  // namespace tavlex::identity::gui
