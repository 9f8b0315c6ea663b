/*
 * Builds a resource dialog by name, gives it that name as its object name and has it grow for
 * wrapped text; buttons bound through close_on() end exec() by way of choose().
 */
#include "util/gui/resource_dialog.h"

#include <QAbstractButton>

#include "util/gui/fit_contents.h"

namespace tavlex::gui {

ResourceDialog::ResourceDialog(const QString& name, QWidget* parent) : QDialog(parent) {
  setup_dialog(this, name);
  finish(name);
}

void ResourceDialog::finish(const QString& name) {
  setObjectName(name);
  fit_contents(this);
}

void ResourceDialog::close_on(QAbstractButton* button, int id) {
  connect(button, &QAbstractButton::clicked, this, [this, id] { choose(id); });
}

void ResourceDialog::close_on(std::initializer_list<int> buttons) {
  for (int id : buttons) {
    auto* button = control_as<QAbstractButton>(id);
    if (!button) continue;
    connect(button, &QAbstractButton::clicked, this, [this, id] { choose(id); });
  }
}

void ResourceDialog::choose(int id) {
  choice_ = id;
  accept();
}

int ResourceDialog::run() {
  // Reset first, so a dialog run again and then closed by Esc returns 0, not the previous run's
  // button.
  choice_ = 0;
  exec();
  return choice_;
}

}  // namespace tavlex::gui
