/*
 * Maps resource names to their compiled Designer forms and to SVG pictures under ":/pictures/". A
 * dialog is built by looking its name up in a table of setup functions; pictures are rendered from
 * the SVG at the requested size each time they are asked for, and icons and pointers are made from
 * those renderings. Picture lookups register the compiled-in resources first.
 */
#include "util/gui/resource_library.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QSvgRenderer>

#include "ui_A_ACTY.h"
#include "ui_A_ERRS.h"
#include "ui_A_INDX1.h"
#include "ui_A_INDX2.h"
#include "ui_A_SUMM.h"
#include "ui_A_SYST.h"
#include "ui_A_TVLX.h"
#include "ui_A_USER.h"
#include "ui_A_USER2.h"
#include "ui_A_USER3.h"
#include "ui_A_USER4.h"
#include "ui_CALCULATING.h"
#include "ui_INOUTABT.h"
#include "ui_INOUTALT.h"
#include "ui_INOUTFND.h"
#include "ui_INOUTMAN.h"
#include "ui_INOUTUSR.h"
#include "ui_PRINT1.h"
#include "ui_PRINT2.h"
#include "ui_PRINT3.h"
#include "ui_PRINTING.h"
#include "ui_UPDATE.h"
#include "ui_USERSET.h"
#include "ui_VERSION.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void init_tavlex_qrc() { Q_INIT_RESOURCE(tavlex); }

namespace tavlex::gui {

namespace {

using Setup = void (*)(QDialog*);

// The form object is needed only while it builds: setupUi parents every widget to the dialog,
// which keeps them after the form is gone.
template <class Form>
void setup(QDialog* dialog) {
  Form form;
  form.setupUi(dialog);
}

const QMap<QString, Setup>& dialogs() {
  // Built once, on first use; a name missing from it makes setup_dialog() return false.
  static const QMap<QString, Setup> table = {
      {"A_ACTY", &setup<Ui::A_ACTY>},     {"A_ERRS", &setup<Ui::A_ERRS>},     {"A_INDX1", &setup<Ui::A_INDX1>},
      {"A_INDX2", &setup<Ui::A_INDX2>},   {"A_SUMM", &setup<Ui::A_SUMM>},     {"A_SYST", &setup<Ui::A_SYST>},
      {"A_TVLX", &setup<Ui::A_TVLX>},     {"A_USER", &setup<Ui::A_USER>},     {"A_USER2", &setup<Ui::A_USER2>},
      {"A_USER3", &setup<Ui::A_USER3>},   {"A_USER4", &setup<Ui::A_USER4>},   {"CALCULATING", &setup<Ui::CALCULATING>},
      {"INOUTABT", &setup<Ui::INOUTABT>}, {"INOUTALT", &setup<Ui::INOUTALT>}, {"INOUTFND", &setup<Ui::INOUTFND>},
      {"INOUTMAN", &setup<Ui::INOUTMAN>}, {"INOUTUSR", &setup<Ui::INOUTUSR>}, {"PRINT1", &setup<Ui::PRINT1>},
      {"PRINT2", &setup<Ui::PRINT2>},     {"PRINT3", &setup<Ui::PRINT3>},     {"PRINTING", &setup<Ui::PRINTING>},
      {"UPDATE", &setup<Ui::UPDATE>},     {"USERSET", &setup<Ui::USERSET>},   {"VERSION", &setup<Ui::VERSION>},
  };
  return table;
}

QString picture_path(const QString& name) { return QStringLiteral(":/pictures/") + name; }

}  // namespace

void init_resources() {
  static bool done = false;
  if (!done) init_tavlex_qrc();
  done = true;
}

bool setup_dialog(QDialog* dialog, const QString& name) {
  auto it = dialogs().find(name);
  if (it == dialogs().end()) return false;
  (*it)(dialog);
  return true;
}

QStringList dialog_names() { return dialogs().keys(); }

QWidget* control(const QWidget* dialog, int id) {
  // Identifier 901 is looked up as the child named "id901", at any depth; a null dialog gives
  // null.
  return dialog ? dialog->findChild<QWidget*>(QStringLiteral("id%1").arg(id)) : nullptr;
}

bool has_picture(const QString& name) {
  init_resources();
  return QFile::exists(picture_path(name));
}

QPixmap picture(const QString& name, QSize size) {
  if (!has_picture(name)) return {};
  QSvgRenderer renderer(picture_path(name));
  if (!renderer.isValid()) return {};
  if (size.isEmpty()) size = renderer.defaultSize();
  // With no application object the ratio is 1. At ratio 2 a 32×32 request makes a 64×64 pixmap
  // that still paints as 32×32.
  qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new QPixmap's contents are undefined, so it is cleared first; parts the SVG leaves empty
  // stay transparent.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

QIcon icon(const QString& name) {
  QIcon result;
  for (int side : {16, 24, 32, 48, 64, 128, 256}) result.addPixmap(picture(name, QSize(side, side)));
  return result;
}

QCursor pointer(const QString& name) {
  QPixmap pixmap = picture(name, QSize(32, 32));
  // With no such picture the system's pointing hand is used; otherwise the hot spot is at 12, 2
  // within the 32×32 picture.
  if (pixmap.isNull()) return QCursor(Qt::PointingHandCursor);
  return QCursor(pixmap, 12, 2);
}

}  // namespace tavlex::gui
