/*
 * Fills the USERSET form's five lists and three fields from the initial preferences and reads them
 * back, in the same order, as a Preferences value. ask() runs the form and returns the values only
 * when it closed with 901; every other result gives nullopt. list() and field() map the form ids
 * 101 to 105 and 201 to 203 to their widgets and give null outside those ranges, which fill and
 * text_of treat as nothing to fill and an empty string.
 */
#include "shell/gui/preferences_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "shell/gui/help_window.h"
#include "util/convert.h"
#include "util/gui/upper_case.h"

namespace tavlex::gui {

namespace {

void fill(QComboBox* box, const QStringList& choices, const std::string& initial) {
  if (!box) return;
  box->addItems(choices);
  // A stored value outside the choices shows the first one.
  box->setCurrentIndex(std::max(0, box->findText(QString::fromStdString(initial))));
}

std::string text_of(QComboBox* box) { return box ? box->currentText().toStdString() : std::string(); }
std::string text_of(QLineEdit* field) { return field ? field->text().toStdString() : std::string(); }

}  // namespace

PreferencesDialog::PreferencesDialog(const shell::Preferences& initial, QWidget* parent)
    : FormDialog("USERSET", parent) {
  QStringList colours;
  // The colours are offered as the numbers 1 to 16 in I2STR's text, the sizes as 8 to 16.
  for (int i = 1; i <= 16; ++i) colours << QString::fromStdString(*util::I2STR(i));
  QStringList sizes;
  for (int s = 8; s <= 16; ++s) sizes << QString::number(s);
  fill(list(101), colours, initial.fore);
  fill(list(102), colours, initial.back);
  fill(list(103), {"Arial", "Times"}, initial.font);
  fill(list(104), sizes, initial.size);
  fill(list(105), {"Regular", "Bold", "Italic"}, initial.style);
  ui.id201->setText(QString::fromStdString(initial.comment));
  ui.id202->setText(QString::fromStdString(initial.contact));
  ui.id203->setEchoMode(QLineEdit::Password);
  // The stored code is shown trimmed; values() reads it back upper-cased through upper_text.
  ui.id203->setText(QString::fromStdString(initial.code).trimmed());
  upper_as_typed(ui.id203);
  close_on(ui.id901, 901);
  close_on(ui.id902, 902);
  connect(ui.id903, &QAbstractButton::clicked, this, [this] {
    // Help opens the "F10" topic and then puts the focus back on the first list.
    open_help("F10", this);
    ui.id101->setFocus();
  });
}

QComboBox* PreferencesDialog::list(int id) const {
  QComboBox* const lists[] = {ui.id101, ui.id102, ui.id103, ui.id104, ui.id105};
  // Example: id 103 gives lists[2], the font list; 100 or 106 gives nullptr.
  return id >= 101 && id <= 105 ? lists[id - 101] : nullptr;
}

QLineEdit* PreferencesDialog::field(int id) const {
  QLineEdit* const fields[] = {ui.id201, ui.id202, ui.id203};
  return id >= 201 && id <= 203 ? fields[id - 201] : nullptr;
}

shell::Preferences PreferencesDialog::values() const {
  return {text_of(list(101)),  text_of(list(102)),
          text_of(list(103)),  text_of(list(104)),
          text_of(list(105)),  text_of(field(201)),
          text_of(field(202)), upper_text(QString::fromStdString(text_of(field(203)))).toStdString()};
}

std::optional<shell::Preferences> PreferencesDialog::ask() {
  if (run() != 901) return std::nullopt;
  return values();
}

}  // namespace tavlex::gui
