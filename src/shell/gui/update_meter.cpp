/*
 * A non-modal progress form whose bar runs from 0 to 100; set_percent repaints at once and skips a
 * value already shown.
 */
#include "shell/gui/update_meter.h"

#include <QProgressBar>

namespace tavlex::gui {

UpdateMeter::UpdateMeter(QWidget* parent) : FormDialog("UPDATE", parent), meter_(ui.id101) {
  setModal(false);
  if (meter_) meter_->setRange(0, 100);
}

void UpdateMeter::set_percent(int percent) {
  if (!meter_ || meter_->value() == percent) return;
  meter_->setValue(percent);
  meter_->repaint();
}

int UpdateMeter::percent() const { return meter_ ? meter_->value() : 0; }

}  // namespace tavlex::gui
