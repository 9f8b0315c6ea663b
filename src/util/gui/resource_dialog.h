// A dialog built from the resource library by name. The buttons given to
// close_on() close it and leave their identifier in choice(); closing it any
// other way (Esc, the close box) leaves choice() at 0, which counts as cancel.
#pragma once

#include <QAbstractButton>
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
  // The button closes the dialog and leaves `id` in choice().
  void close_on(QAbstractButton* button, int id);
  // Closes the dialog as button `id` does.
  void choose(int id);
  int choice() const { return choice_; }
  // Shows the dialog modally, centred over its parent, and returns choice().
  int run();

 protected:
  // For FormDialog: the form is built by the derived class, then finish().
  explicit ResourceDialog(QWidget* parent) : QDialog(parent) {}
  void finish(const QString& name);

 private:
  int choice_ = 0;
};

// A dialog of the resource library that keeps its generated form: the
// controls are reached as ui.id101, ui.id901 ..., so that a control renamed
// or retyped in the .ui file fails to compile instead of failing at run time.
template <class Form>
class FormDialog : public ResourceDialog {
 public:
  explicit FormDialog(const QString& name, QWidget* parent = nullptr) : ResourceDialog(parent) {
    ui.setupUi(this);
    finish(name);
  }
  Form ui;
};

}  // namespace tavlex::gui
