// "UPDATE": the progress of the full update, centred and not modal.
#pragma once

#include "util/gui/resource_dialog.h"

class QProgressBar;

namespace tavlex::gui {

class UpdateMeter final : public ResourceDialog {
  Q_OBJECT
public:
  explicit UpdateMeter(QWidget* parent = nullptr);
  void set_percent(int percent);
  int percent() const;

private:
  QProgressBar* meter_;
};

}  // namespace tavlex::gui
