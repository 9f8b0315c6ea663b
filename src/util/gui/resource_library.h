// The resource library: every dialog, picture, icon and pointer of the
// program, compiled in and looked up by the names the procedures use
// ("INOUTABT", "F2_BMP", "LOGO_O", "HAND" ...).
//
// Dialogs are Designer forms (src/resources/ui/<NAME>.ui). Every control that
// the procedures bind by number has the object name "id<N>" and the int
// property "controlId"; 901 confirms, 902 cancels or is the second choice,
// 903 to 905 are help or print.
#pragma once

#include <QCursor>
#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace tavlex::gui {

// Registers the compiled-in resources; call once before the first lookup
// (the resources live in a static library).
void init_resources();

// Builds the dialog of that name into `dialog` (layout, controls, title).
// False when there is no such dialog.
bool setup_dialog(QDialog* dialog, const QString& name);
QStringList dialog_names();

// The control with that identifier in a dialog built from a resource.
QWidget* control(const QWidget* dialog, int id);
template <class T>
T* control_as(const QWidget* dialog, int id) {
  return qobject_cast<T*>(control(dialog, id));
}

// Pictures by name, drawn at `size` (device-independent pixels) for the
// screen's pixel ratio. A null pixmap when there is no such picture.
bool has_picture(const QString& name);
QPixmap picture(const QString& name, QSize size = {});
QIcon icon(const QString& name);
// The mouse pointer "HAND", its hot spot at the finger's tip.
QCursor pointer(const QString& name);

}  // namespace tavlex::gui
