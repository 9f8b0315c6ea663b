/*
 * Builds the upgrade window from the "VERSION" form: 902 closes it through close_on, and 901 runs
 * the conversion callback synchronously inside its click handler. While that runs, reject()
 * ignores every close. converted_ is set only after the callback returns.
 */
#include "store/gui/version_dialog.h"

#include <QAbstractButton>
#include <QProgressBar>

namespace tavlex::gui {

VersionWindow::VersionWindow(Convert convert, QWidget* parent)
    : FormDialog("VERSION", parent), convert_(std::move(convert)) {
  close_on(ui.id902, 902);
  connect(ui.id901, &QAbstractButton::clicked, this, [this] {
    converting_ = true;
    // With no callback set, nothing is converted, but the dialog still reports the conversion as
    // done.
    if (convert_) convert_(*this);
    converting_ = false;
    converted_ = true;
    accept();
  });
}

void VersionWindow::disable_buttons() {
  ui.id901->setEnabled(false);
  ui.id902->setEnabled(false);
}

void VersionWindow::set_meter(int id, int value) {
  QProgressBar* const meters[] = {ui.id101, ui.id102, ui.id103, ui.id104};
  if (id < 101 || id > 104) return;
  QProgressBar* meter = meters[id - 101];
  meter->setValue(value);
  // Forces an immediate paint, because the event loop does not run while the conversion callback
  // holds the click handler.
  meter->repaint();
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
