// A dialog built from the resource library by name. The buttons given to
// close_on() close it and leave their identifier in choice(); closing it any
// other way (Esc, the close box) leaves choice() at 0, which counts as cancel.
#pragma once

#include <QDialog>
#include <initializer_list>

#include "util/gui/resource_library.h"

namespace tavlex::gui {

class ResourceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ResourceDialog(const QString& name, QWidget* parent = nullptr);

  QWidget* control(int id) const { return gui::control(this, id); }
  template <class T>
  T* control_as(int id) const {
    return gui::control_as<T>(this, id);
  }

  void close_on(std::initializer_list<int> buttons);
  // Closes the dialog as button `id` does.
  void choose(int id);
  int choice() const { return choice_; }
  // Shows the dialog modally, centred over its parent, and returns choice().
  int run();

 private:
  int choice_ = 0;
};

}  // namespace tavlex::gui
