// The window system's file-open dialog, with a test hook for the next answer
// so that tests never wait on a modal window.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace tavlex::admin::gui {

class FileDialog {
 public:
  // The chosen file, none when cancelled.
  static std::optional<QString> getOpenFileName(QWidget* parent, const QString& title, const QString& filter);

  // Test hooks: the answer of the next dialog (std::nullopt: cancelled), which
  // is then not shown; and what the last one was asked.
  static void setNextFileName(std::optional<QString> name);
  static QString lastTitle();
  static QString lastFilter();
};

}  // namespace tavlex::admin::gui
