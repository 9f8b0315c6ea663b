// The database summary dialog "A_SUMM".
#pragma once

#include "admin/gui/setup_dialogs.h"
#include "admin/summary.h"
#include "ui_A_SUMM.h"
#include "util/gui/resource_dialog.h"

namespace tavlex::admin::gui {

class SummaryWindow : public tavlex::gui::FormDialog<Ui::A_SUMM> {
  Q_OBJECT
 public:
  // Shows at most the first four tables; help, when given, is called with the keyword "Summarize".
  SummaryWindow(const std::vector<TableSummary>& tables, HelpHook help = {}, QWidget* parent = nullptr);
};

class QtSummaryDialog final : public SummaryDialog {
 public:
  explicit QtSummaryDialog(QWidget* parent = nullptr, HelpHook help = {}) : parent_(parent), help_(std::move(help)) {}
  // Builds a new window on each call and returns when its run ends.
  void show(const std::vector<TableSummary>& tables) override;

 private:
  QWidget* parent_;
  HelpHook help_;
};

}  // namespace tavlex::admin::gui
