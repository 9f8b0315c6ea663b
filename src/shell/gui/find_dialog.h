// "INOUTFND": the name to find, upper case as it is typed; Find (901),
// Cancel (902), Help (903, the keyword "F6").
#pragma once

#include <optional>
#include <string>

#include "ui_INOUTFND.h"
#include "util/gui/resource_dialog.h"

class QLineEdit;

namespace tavlex::gui {

class FindDialog final : public FormDialog<Ui::INOUTFND> {
  Q_OBJECT
 public:
  explicit FindDialog(QWidget* parent = nullptr);
  QLineEdit* name_field() const { return name_; }
  std::string name() const;
  // Shows the dialog; the name when Find was pressed.
  std::optional<std::string> ask();

 private:
  QLineEdit* name_;
};

}  // namespace tavlex::gui
