/*
 * Opens a file-choosing dialog, unless setNextFileName has queued an answer; the next
 * getOpenFileName returns that answer instead and clears it. Each call records its title and
 * filter for lastTitle and lastFilter.
 */
#include "admin/gui/file_dialog.h"

#include <QFileDialog>
#include <utility>

namespace tavlex::admin::gui {

namespace {

// set tells a queued "no file" (nullopt, read as a cancel) apart from having no queued answer.
struct Hook {
  bool set = false;
  std::optional<QString> answer;
  QString title, filter;
};

Hook& hook() {
  static Hook h;
  return h;
}

}  // namespace

std::optional<QString> FileDialog::getOpenFileName(QWidget* parent, const QString& title, const QString& filter) {
  Hook& h = hook();
  // Recorded before the hook check, so hooked calls are recorded too.
  h.title = title;
  h.filter = filter;
  if (h.set) {
    h.set = false;
    return std::exchange(h.answer, std::nullopt);
  }
  // File names on this system are case-sensitive: "*.TXT" shows names.txt too.
  const QString chosen = QFileDialog::getOpenFileName(parent, title, QString(), filter + " " + filter.toLower());
  // An empty result from QFileDialog is the cancel case.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

void FileDialog::setNextFileName(std::optional<QString> name) {
  hook().set = true;
  hook().answer = std::move(name);
}

QString FileDialog::lastTitle() { return hook().title; }
QString FileDialog::lastFilter() { return hook().filter; }

}  // namespace tavlex::admin::gui
