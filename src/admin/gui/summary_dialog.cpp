/*
 * Fills the summary form's four record labels and four byte labels from the first four tables in
 * order. Extra tables are ignored, and fewer tables leave the remaining labels as the form has
 * them.
 */
#include "admin/gui/summary_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace tavlex::admin::gui {

SummaryWindow::SummaryWindow(const std::vector<TableSummary>& tables, HelpHook help, QWidget* parent)
    : FormDialog("A_SUMM", parent) {
  close_on(ui.id901, 901);
  QLabel* const records[] = {ui.id101, ui.id102, ui.id103, ui.id104};
  QLabel* const bytes[] = {ui.id201, ui.id202, ui.id203, ui.id204};
  for (std::size_t i = 0; i < tables.size() && i < 4; ++i) {
    const TableSummary& t = tables[i];
    // A table that could not be opened shows a dash.
    records[i]->setText(t.records ? QString::number(*t.records) : QStringLiteral("-"));
    bytes[i]->setText(t.bytes ? QString::number(*t.bytes) : QStringLiteral("-"));
  }
  // Help does not close the window; only the 901 button is wired to close it.
  connect(ui.id902, &QPushButton::clicked, this, [help] {
    if (help) help("Summarize");
  });
}

void QtSummaryDialog::show(const std::vector<TableSummary>& tables) {
  SummaryWindow w(tables, help_, parent_);
  w.run();
}

}  // namespace tavlex::admin::gui
