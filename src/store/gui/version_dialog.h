// The resource dialog "VERSION" of the data upgrade: meters 101 to 104 (SYST,
// USER, ACTY, ERRS) and the buttons 901 (convert) and 902 (quit). 901 runs the
// conversion while the dialog stays open, with both buttons disabled; closing
// the dialog any other way counts as 902, and it cannot be closed while the
// conversion runs.
#pragma once

#include <functional>

#include "store/upgrade.h"
#include "ui_VERSION.h"
#include "util/gui/resource_dialog.h"

namespace tavlex::gui {

class VersionWindow : public FormDialog<Ui::VERSION>, public store::VersionMeters {
  Q_OBJECT
 public:
  using Convert = std::function<void(store::VersionMeters&)>;
  explicit VersionWindow(Convert convert, QWidget* parent = nullptr);

  void disable_buttons() override;
  void set_meter(int id, int value) override;
  bool converting() const { return converting_; }
  // True once 901 has run the conversion; false after 902 or any other close.
  bool converted() const { return converted_; }

 public slots:
  void reject() override;

 private:
  Convert convert_;
  bool converting_ = false;
  bool converted_ = false;
};

class QtVersionDialog final : public store::VersionDialog {
 public:
  explicit QtVersionDialog(QWidget* parent = nullptr) : parent_(parent) {}
  bool run(const std::function<void(store::VersionMeters&)>& convert) override;

 private:
  QWidget* parent_;
};

}  // namespace tavlex::gui
