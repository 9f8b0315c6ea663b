// "USERSET": the person's colours, font, size and style, the default comment
// and contact, and the private code (hidden as it is typed, upper case).
// OK (901), Cancel (902), Help (903, the keyword "F10").
#pragma once

#include <optional>

#include "shell/listing_dialogs.h"
#include "ui_USERSET.h"
#include "util/gui/resource_dialog.h"

class QComboBox;
class QLineEdit;

namespace tavlex::gui {

class PreferencesDialog final : public FormDialog<Ui::USERSET> {
  Q_OBJECT
 public:
  explicit PreferencesDialog(const shell::Preferences& initial, QWidget* parent = nullptr);
  shell::Preferences values() const;
  std::optional<shell::Preferences> ask();

  QComboBox* list(int id) const;
  QLineEdit* field(int id) const;
};

}  // namespace tavlex::gui
