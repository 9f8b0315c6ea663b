#include "store/gui/version_dialog.h"

#include <QAbstractButton>
#include <QProgressBar>

namespace tavlex::gui {

VersionWindow::VersionWindow(Convert convert, QWidget* parent)
    : ResourceDialog("VERSION", parent), convert_(std::move(convert)) {
  close_on({902});
  if (auto* button = control_as<QAbstractButton>(901)) {
    connect(button, &QAbstractButton::clicked, this, [this] {
      converting_ = true;
      if (convert_) convert_(*this);
      converting_ = false;
      converted_ = true;
      accept();
    });
  }
}

void VersionWindow::disable_buttons() {
  for (int id : {901, 902})
    if (QWidget* w = control(id)) w->setEnabled(false);
}

void VersionWindow::set_meter(int id, int value) {
  if (id < 101 || id > 104) return;
  if (auto* meter = control_as<QProgressBar>(id)) {
    meter->setValue(value);
    meter->repaint();
  }
}

void VersionWindow::reject() {
  if (converting_) return;  // the tables are half converted: not now
  QDialog::reject();
}

bool QtVersionDialog::run(const std::function<void(store::VersionMeters&)>& convert) {
  VersionWindow window(convert, parent_);
  window.run();
  return window.converted();
}

}  // namespace tavlex::gui
