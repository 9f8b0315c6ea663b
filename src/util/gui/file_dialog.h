// The window system's file dialogs (open and save), with a test hook for the
// next answer so that tests never wait on a modal window.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace tavlex::gui {

class FileDialog {
 public:
  // The chosen file, none when cancelled.
  static std::optional<QString> getOpenFileName(QWidget* parent, const QString& title, const QString& filter);
  // The file to write, none when cancelled; `start` is the name (and folder)
  // the dialog opens with. Replacing an existing file is confirmed there.
  static std::optional<QString> getSaveFileName(QWidget* parent, const QString& title, const QString& start);

  // Test hooks: the answer of the next dialog (std::nullopt: cancelled), which
  // is then not shown; and what the last one was asked.
  static void setNextFileName(std::optional<QString> name);
  static QString lastTitle();
  static QString lastFilter();
  static QString lastStart();
};

}  // namespace tavlex::gui
