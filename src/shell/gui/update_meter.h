// "UPDATE": the progress of the full update, centred and not modal.
#pragma once

#include "ui_UPDATE.h"
#include "util/gui/resource_dialog.h"

class QProgressBar;

namespace tavlex::gui {

class UpdateMeter final : public FormDialog<Ui::UPDATE> {
  Q_OBJECT
 public:
  explicit UpdateMeter(QWidget* parent = nullptr);
  void set_percent(int percent);
  int percent() const;

 private:
  QProgressBar* meter_;
};

}  // namespace tavlex::gui
