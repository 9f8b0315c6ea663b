/*
 * Shows and reads back the system and in-out setup forms. Each window's load and values copy the
 * same fields in opposite directions, so a field added to one must be added to the other. run
 * writes the caller's values only when the window ends with 901 and leaves them untouched on
 * cancel. Drop-down lists go through show_list_value and list_value, so a stored value that is not
 * among the list's items survives a round trip.
 */
#include "admin/gui/setup_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tavlex::admin::gui {

namespace {

// Property on the combo box that holds the value last given to show_list_value.
constexpr const char* kKept = "keptValue";

// The help button opens the keyword's page and gives the focus back to the
// first control.
void help_button(QPushButton* button, QWidget* first, const QString& keyword, const HelpHook& help) {
  // With first as the connection's context, the connection ends when that control is destroyed.
  QObject::connect(button, &QPushButton::clicked, first, [first, keyword, help] {
    if (help) help(keyword);
    first->setFocus();
  });
}

}  // namespace

void show_list_value(QComboBox* list, const std::vector<std::string>& items, const std::string& value) {
  if (!list) return;
  list->clear();
  for (const std::string& item : items) list->addItem(QString::fromStdString(item));
  list->setProperty(kKept, QString::fromStdString(value));
  // Example: items A and B with value C give index -1, so no item is selected and the placeholder
  // shows C; list_value then returns C until the user picks A or B.
  const int at = list->findText(QString::fromStdString(value));
  list->setCurrentIndex(at);
  list->setPlaceholderText(at < 0 ? QString::fromStdString(value) : QString());
}

std::string list_value(const QComboBox* list) {
  if (!list) return {};
  // An item chosen by the user wins over the kept value.
  if (list->currentIndex() >= 0) return list->currentText().toStdString();
  return list->property(kKept).toString().toStdString();
}

// --- A_SYST -----------------------------------------------------------------------

SystSetupWindow::SystSetupWindow(QWidget* parent, HelpHook help) : FormDialog("A_SYST", parent) {
  close_on(ui.id901, 901);
  close_on(ui.id902, 902);
  help_button(ui.id903, ui.id101, "System Setup", help);
}

void SystSetupWindow::load(const SystSetup& v) {
  ui.id101->setText(QString::fromStdString(v.name));
  ui.id102->setChecked(v.acty);
  ui.id103->setChecked(v.errs);
  ui.id104->setChecked(v.open);
  ui.id105->setChecked(v.buff);
  ui.id106->setChecked(v.umtr);
  // The date and clock lists keep values outside date_names and clock_names as they are.
  show_list_value(ui.id201, date_names(), v.date);
  show_list_value(ui.id202, clock_names(), v.clock);
  ui.id301->setChecked(v.admn);
  ui.id302->setChecked(v.alta);
}

SystSetup SystSetupWindow::values() const {
  SystSetup v;
  v.name = ui.id101->text().toStdString();
  v.acty = ui.id102->isChecked();
  v.errs = ui.id103->isChecked();
  v.open = ui.id104->isChecked();
  v.buff = ui.id105->isChecked();
  v.umtr = ui.id106->isChecked();
  v.date = list_value(ui.id201);
  v.clock = list_value(ui.id202);
  v.admn = ui.id301->isChecked();
  v.alta = ui.id302->isChecked();
  return v;
}

bool QtSystSetupDialog::run(SystSetup& values) {
  SystSetupWindow w(parent_, help_);
  w.load(values);
  if (w.run() != 901) return false;
  values = w.values();
  return true;
}

// --- A_TVLX -----------------------------------------------------------------------

TvlxSetupWindow::TvlxSetupWindow(QWidget* parent, HelpHook help) : FormDialog("A_TVLX", parent) {
  close_on(ui.id901, 901);
  close_on(ui.id902, 902);
  help_button(ui.id903, ui.id101, "In-Out Setup", help);
}

void TvlxSetupWindow::load(const TvlxSetup& v) {
  ui.id101->setChecked(v.autoin);
  ui.id102->setChecked(v.home);
  ui.id103->setChecked(v.full);
  show_list_value(ui.id201, absence_names(), v.absence);
  show_list_value(ui.id202, interval_names(), v.interval);
}

TvlxSetup TvlxSetupWindow::values() const {
  TvlxSetup v;
  v.autoin = ui.id101->isChecked();
  v.home = ui.id102->isChecked();
  v.full = ui.id103->isChecked();
  v.absence = list_value(ui.id201);
  v.interval = list_value(ui.id202);
  return v;
}

bool QtTvlxSetupDialog::run(TvlxSetup& values) {
  TvlxSetupWindow w(parent_, help_);
  w.load(values);
  if (w.run() != 901) return false;
  values = w.values();
  return true;
}

}  // namespace tavlex::admin::gui
