#include "admin/gui/summary_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace tavlex::admin::gui {

SummaryWindow::SummaryWindow(const std::vector<TableSummary>& tables, HelpHook help, QWidget* parent)
    : ResourceDialog("A_SUMM", parent) {
  close_on({901});
  for (std::size_t i = 0; i < tables.size() && i < 4; ++i) {
    const TableSummary& t = tables[i];
    // A table that could not be opened shows a dash.
    if (auto* records = control_as<QLabel>(101 + static_cast<int>(i)))
      records->setText(t.records ? QString::number(*t.records) : QStringLiteral("-"));
    if (auto* bytes = control_as<QLabel>(201 + static_cast<int>(i)))
      bytes->setText(t.bytes ? QString::number(*t.bytes) : QStringLiteral("-"));
  }
  if (auto* b = control_as<QPushButton>(902))
    connect(b, &QPushButton::clicked, this, [help] {
      if (help) help("Summarize");
    });
}

void QtSummaryDialog::show(const std::vector<TableSummary>& tables) {
  SummaryWindow w(tables, help_, parent_);
  w.run();
}

}  // namespace tavlex::admin::gui
