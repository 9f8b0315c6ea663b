#include "admin/gui/setup_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tavlex::admin::gui {

namespace {

constexpr const char* kKept = "keptValue";

void set_check(const tavlex::gui::ResourceDialog* d, int id, bool on) {
  if (auto* c = d->control_as<QCheckBox>(id)) c->setChecked(on);
}
bool check(const tavlex::gui::ResourceDialog* d, int id) {
  auto* c = d->control_as<QCheckBox>(id);
  return c && c->isChecked();
}

void help_button(tavlex::gui::ResourceDialog* d, const QString& keyword, const HelpHook& help) {
  auto* button = d->control_as<QPushButton>(903);
  if (!button) return;
  QObject::connect(button, &QPushButton::clicked, d, [d, keyword, help] {
    if (help) help(keyword);
    if (QWidget* first = d->control(101)) first->setFocus();
  });
}

}  // namespace

void show_list_value(QComboBox* list, const std::vector<std::string>& items, const std::string& value) {
  if (!list) return;
  list->clear();
  for (const std::string& item : items) list->addItem(QString::fromStdString(item));
  list->setProperty(kKept, QString::fromStdString(value));
  const int at = list->findText(QString::fromStdString(value));
  list->setCurrentIndex(at);
  list->setPlaceholderText(at < 0 ? QString::fromStdString(value) : QString());
}

std::string list_value(const QComboBox* list) {
  if (!list) return {};
  if (list->currentIndex() >= 0) return list->currentText().toStdString();
  return list->property(kKept).toString().toStdString();
}

// --- A_SYST -----------------------------------------------------------------------

SystSetupWindow::SystSetupWindow(QWidget* parent, HelpHook help) : ResourceDialog("A_SYST", parent) {
  close_on({901, 902});
  help_button(this, "System Setup", help);
}

void SystSetupWindow::load(const SystSetup& v) {
  if (auto* name = control_as<QLineEdit>(101)) name->setText(QString::fromStdString(v.name));
  set_check(this, 102, v.acty);
  set_check(this, 103, v.errs);
  set_check(this, 104, v.open);
  set_check(this, 105, v.buff);
  set_check(this, 106, v.umtr);
  show_list_value(control_as<QComboBox>(201), date_names(), v.date);
  show_list_value(control_as<QComboBox>(202), clock_names(), v.clock);
  set_check(this, 301, v.admn);
  set_check(this, 302, v.alta);
}

SystSetup SystSetupWindow::values() const {
  SystSetup v;
  if (auto* name = control_as<QLineEdit>(101)) v.name = name->text().toStdString();
  v.acty = check(this, 102);
  v.errs = check(this, 103);
  v.open = check(this, 104);
  v.buff = check(this, 105);
  v.umtr = check(this, 106);
  v.date = list_value(control_as<QComboBox>(201));
  v.clock = list_value(control_as<QComboBox>(202));
  v.admn = check(this, 301);
  v.alta = check(this, 302);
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

TvlxSetupWindow::TvlxSetupWindow(QWidget* parent, HelpHook help) : ResourceDialog("A_TVLX", parent) {
  close_on({901, 902});
  help_button(this, "In-Out Setup", help);
}

void TvlxSetupWindow::load(const TvlxSetup& v) {
  set_check(this, 101, v.autoin);
  set_check(this, 102, v.home);
  set_check(this, 103, v.full);
  show_list_value(control_as<QComboBox>(201), absence_names(), v.absence);
  show_list_value(control_as<QComboBox>(202), interval_names(), v.interval);
}

TvlxSetup TvlxSetupWindow::values() const {
  TvlxSetup v;
  v.autoin = check(this, 101);
  v.home = check(this, 102);
  v.full = check(this, 103);
  v.absence = list_value(control_as<QComboBox>(201));
  v.interval = list_value(control_as<QComboBox>(202));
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
