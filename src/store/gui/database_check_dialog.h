// The "Tavlex Database Check" dialog, built in code: one line per missing table
// and the buttons "&Create" and "&Quit". Closing it any other way is "&Quit".
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "store/dbcheck.h"

namespace tavlex::gui {

class DatabaseCheckWindow : public QDialog {
  Q_OBJECT
 public:
  explicit DatabaseCheckWindow(const std::vector<std::string>& lines, QWidget* parent = nullptr);
  // True after "&Create"; false after "&Quit" or any other close.
  bool create_chosen() const { return create_; }

 private:
  bool create_ = false;
};

class QtDatabaseCheckDialog final : public store::DatabaseCheckDialog {
 public:
  explicit QtDatabaseCheckDialog(QWidget* parent = nullptr) : parent_(parent) {}
  bool ask_create(const std::vector<std::string>& lines) override;

 private:
  QWidget* parent_;
};

}  // namespace tavlex::gui
