// INOUTABT's dialog: the product, the version, the signed-on person, the data
// directory and the free resources, in the version box's colours.
#pragma once

#include "shell/about.h"
#include "ui_INOUTABT.h"
#include "util/gui/resource_dialog.h"

namespace tavlex::gui {

class AboutDialog : public FormDialog<Ui::INOUTABT> {
  Q_OBJECT
 public:
  explicit AboutDialog(const shell::AboutTexts& texts, QWidget* parent = nullptr);
};

}  // namespace tavlex::gui
