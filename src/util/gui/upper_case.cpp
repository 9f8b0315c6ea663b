/*
 * Upper-cases a line edit's text through util::upper as the person edits it.
 */
#include "util/gui/upper_case.h"

#include <QLineEdit>

#include "util/text.h"

namespace tavlex::gui {

QString upper_text(const QString& text) { return QString::fromStdString(util::upper(text.toStdString())); }

void upper_as_typed(QLineEdit* field) {
  if (!field) return;
  QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
    const QString up = upper_text(text);
    // textEdited is not sent for setText, so this does not re-enter; the cursor is clamped in case
    // upper-casing shortened the text.
    if (up == text) return;
    const int at = field->cursorPosition();
    field->setText(up);
    field->setCursorPosition(std::min(at, static_cast<int>(up.size())));
  });
}

}  // namespace tavlex::gui
