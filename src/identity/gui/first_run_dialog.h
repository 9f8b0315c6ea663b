// The first-run dialog: asks for the office's shared data folder when a board
// is started without one and none is configured. The person uses an existing
// folder, makes a new one in a chosen place, or keeps a personal board; the
// caller makes the folder and keeps the choice (identity::find_data_dir).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

#include "identity/data_dir.h"

class QLineEdit;

namespace Ui {
class FirstRunDialog;
}

namespace tavlex::identity::gui {

class FirstRunDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit FirstRunDialog(const QString& personal_dir, QWidget* parent = nullptr);
  ~FirstRunDialog() override;

  // The choice as the dialog shows it now.
  DataDirChoice choice() const;

  // Test hook: the answer of the next "Browse..." folder picker (none:
  // cancelled), which is then not shown.
  static void setNextDirectory(std::optional<QString> dir);

 private:
  void browse(QLineEdit* edit);
  void update_buttons();

  std::unique_ptr<Ui::FirstRunDialog> ui_;
};

// The first-run port on top of the dialog.
class FirstRunPrompt final : public FirstRunPort {
 public:
  explicit FirstRunPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  std::optional<DataDirChoice> ask_data_dir(const std::string& personal_dir) override;

 private:
  QWidget* parent_;
};

}  // namespace tavlex::identity::gui
