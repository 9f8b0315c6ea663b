/*
 * Wraps the Qt open and save dialogs so that a test can set the next answer in advance and read
 * back the title, filter and start name of the last call. The shared state is one function-local
 * static Hook. setNextFileName arms it, and the next open or save call returns the armed answer
 * once without showing a dialog.
 */
#include "util/gui/file_dialog.h"

#include <QFileDialog>
#include <utility>

namespace tavlex::gui {

namespace {

struct Hook {
  bool set = false;
  std::optional<QString> answer;
  QString title, filter, start;
};

Hook& hook() {
  static Hook h;
  return h;
}

}  // namespace

std::optional<QString> FileDialog::getOpenFileName(QWidget* parent, const QString& title, const QString& filter) {
  Hook& h = hook();
  h.title = title;
  h.filter = filter;
  // Each call records its own arguments and clears the one it does not take, so the last* getters
  // always describe the latest call.
  h.start.clear();
  if (h.set) {
    h.set = false;
    // The armed answer is handed out once and the hook is disarmed; an armed nullopt looks the
    // same to the caller as a cancelled dialog.
    return std::exchange(h.answer, std::nullopt);
  }
  // File names on this system are case-sensitive: "*.TXT" shows names.txt too.
  const QString chosen = QFileDialog::getOpenFileName(parent, title, QString(), filter + " " + filter.toLower());
  // A cancelled dialog returns an empty name, which becomes nullopt.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

std::optional<QString> FileDialog::getSaveFileName(QWidget* parent, const QString& title, const QString& start) {
  Hook& h = hook();
  h.title = title;
  h.filter.clear();
  h.start = start;
  if (h.set) {
    h.set = false;
    return std::exchange(h.answer, std::nullopt);
  }
  // The save dialog gets no filter, only the start name.
  const QString chosen = QFileDialog::getSaveFileName(parent, title, start);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

void FileDialog::setNextFileName(std::optional<QString> name) {
  hook().set = true;
  hook().answer = std::move(name);
}

QString FileDialog::lastTitle() { return hook().title; }
QString FileDialog::lastFilter() { return hook().filter; }
QString FileDialog::lastStart() { return hook().start; }

}  // namespace tavlex::gui
