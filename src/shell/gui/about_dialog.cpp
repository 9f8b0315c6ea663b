/*
 * Fills the version box from the texts it is given. Each label gets its text, its colour on a
 * light grey ground, a small margin and mouse selection, and the title is also set bold, a fifth
 * larger and centred. The Close button ends the dialog with 901.
 */
#include "shell/gui/about_dialog.h"

#include <QLabel>

#include "shell/gui/colours.h"

namespace tavlex::gui {

namespace {

// Colour values in the layout that from_rgb_value reads. For example, kDarkRed, 128, sits in the
// low byte, so it gives red 128, green 0 and blue 0.
constexpr int kNavy = 8388608;
constexpr int kDarkRed = 128;
constexpr int kLightGrey = 12632256;

// A label the form does not have is skipped without notice.
void paint(QLabel* label, const std::string& text, int fore) {
  if (!label) return;
  label->setText(QString::fromStdString(text));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, from_rgb_value(fore));
  p.setColor(QPalette::Window, from_rgb_value(kLightGrey));
  label->setPalette(p);
  label->setAutoFillBackground(true);
  label->setMargin(2);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

}  // namespace

AboutDialog::AboutDialog(const shell::AboutTexts& texts, QWidget* parent) : FormDialog("INOUTABT", parent) {
  QLabel* title = ui.id101;
  paint(title, texts.title, kNavy);
  if (title) {
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
  }
  paint(ui.id201, texts.version, kDarkRed);
  paint(ui.id206, texts.user, kDarkRed);
  paint(ui.id207, texts.data_path, kDarkRed);
  paint(ui.id208, texts.resources, kDarkRed);
  setWindowIcon(icon("LOGO"));
  close_on(ui.id901, 901);
}

}  // namespace tavlex::gui
