/*
 * Asks for a name to find, upper-cased as it is typed. ask clears the field, runs the dialog and
 * returns the name only when the dialog ended with Find (901), so Cancel or closing it gives
 * nothing. Help opens the "F6" page and puts the focus back in the name field.
 */
#include "shell/gui/find_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "shell/gui/help_window.h"
#include "util/gui/upper_case.h"

namespace tavlex::gui {

FindDialog::FindDialog(QWidget* parent) : FormDialog("INOUTFND", parent), name_(ui.id101) {
  upper_as_typed(name_);
  close_on(ui.id901, 901);
  close_on(ui.id902, 902);
  connect(ui.id903, &QAbstractButton::clicked, this, [this] {
    open_help("F6", this);
    name_->setFocus();
  });
}

std::string FindDialog::name() const { return name_ ? upper_text(name_->text()).toStdString() : std::string(); }

std::optional<std::string> FindDialog::ask() {
  if (name_) name_->clear();
  if (run() != 901) return std::nullopt;
  return name();
}

}  // namespace tavlex::gui
