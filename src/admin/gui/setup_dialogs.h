// The two setup dialogs on their resources: "A_SYST" (system setup) and
// "A_TVLX" (in-out setup). The windows only show and return the working
// values; ADMN_SYST and ADMN_TVLX store them.
#pragma once

#include <functional>

#include "admin/setup.h"
#include "ui_A_SYST.h"
#include "ui_A_TVLX.h"
#include "util/gui/resource_dialog.h"

class QComboBox;

namespace tavlex::admin::gui {

using HelpHook = std::function<void(const QString& keyword)>;

// A drop-down list that can show a value that is not one of its items (no
// selection) and gives it back unchanged unless another item is chosen.
void show_list_value(QComboBox* list, const std::vector<std::string>& items, const std::string& value);
std::string list_value(const QComboBox* list);

class SystSetupWindow : public tavlex::gui::FormDialog<Ui::A_SYST> {
  Q_OBJECT
 public:
  explicit SystSetupWindow(QWidget* parent = nullptr, HelpHook help = {});
  void load(const SystSetup& v);
  SystSetup values() const;
};

class TvlxSetupWindow : public tavlex::gui::FormDialog<Ui::A_TVLX> {
  Q_OBJECT
 public:
  explicit TvlxSetupWindow(QWidget* parent = nullptr, HelpHook help = {});
  void load(const TvlxSetup& v);
  TvlxSetup values() const;
};

class QtSystSetupDialog final : public SystSetupDialog {
 public:
  explicit QtSystSetupDialog(QWidget* parent = nullptr, HelpHook help = {}) : parent_(parent), help_(std::move(help)) {}
  bool run(SystSetup& values) override;

 private:
  QWidget* parent_;
  HelpHook help_;
};

class QtTvlxSetupDialog final : public TvlxSetupDialog {
 public:
  explicit QtTvlxSetupDialog(QWidget* parent = nullptr, HelpHook help = {}) : parent_(parent), help_(std::move(help)) {}
  bool run(TvlxSetup& values) override;

 private:
  QWidget* parent_;
  HelpHook help_;
};

}  // namespace tavlex::admin::gui
