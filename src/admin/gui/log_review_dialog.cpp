/*
 * Opens a log in a browse built from whichever form fits the kind. The Erase and Print buttons
 * call the given callbacks and then resync the model, so the browse shows the log as it now is.
 * QtLogReviewDialog::run binds Print to the report of the same kind and runs the window; Close
 * ends it with 901.
 */
#include "admin/gui/log_review_dialog.h"

#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QTableView>

#include "reports/gui/print_command.h"
#include "ui_A_ACTY.h"
#include "ui_A_ERRS.h"
#include "util/gui/table_window.h"

namespace tavlex::admin::gui {

LogReviewWindow::LogReviewWindow(Env& env, LogKind kind, std::function<void()> erase,
                                 std::function<void(QWidget*)> print, HelpHook help, QWidget* parent)
    : ResourceDialog(parent),
      controls_(kind == LogKind::Acty ? build<Ui::A_ACTY>(this) : build<Ui::A_ERRS>(this)),
      model_(new LogModel(env, kind, this)) {
  finish(log_names(kind).dialog);
  close_on(controls_.close, 901);
  {
    QTableView* view = browse();
    view->setModel(model_);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);  // no per-row measuring
    view->setFont(font());
    QPalette p = view->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    p.setColor(QPalette::Text, Qt::black);
    view->setPalette(p);
    tavlex::gui::size_table_window(this, view, LogModel::widths(kind));
    // The first row is the newest entry; an empty log leaves no current row.
    if (model_->rowCount() > 0) view->setCurrentIndex(model_->index(0, 0));
    view->setFocus();
  }
  // Either callback may be empty; the browse is resynced anyway, since the log may have changed.
  connect(controls_.erase, &QPushButton::clicked, this, [this, erase] {
    if (erase) erase();
    resync();
  });
  connect(controls_.print, &QPushButton::clicked, this, [this, print] {
    if (print) print(this);
    resync();
  });
  const QString keyword = log_names(kind).help;
  connect(controls_.help, &QPushButton::clicked, this, [this, help, keyword] {
    if (help) help(keyword);
    browse()->setFocus();
  });
}

// The reset drops the view's current index, so the first row is chosen again.
void LogReviewWindow::resync() {
  model_->resync();
  if (QTableView* view = browse()) {
    if (model_->rowCount() > 0) view->setCurrentIndex(model_->index(0, 0));
    view->viewport()->update();
    view->setFocus();
  }
}

void QtLogReviewDialog::run(LogKind kind, const std::function<void()>& erase) {
  Env& env = env_;
  util::MessageBoxes& boxes = boxes_;
  HelpHook help = help_;
  // Holds references to this object's members; it lives only inside the local window below, which
  // is gone before run returns.
  auto print = [&env, &boxes, kind, help](QWidget* parent) {
    reports::gui::print_report(env, kind == LogKind::Acty ? reports::Kind::Acty : reports::Kind::Errs, boxes, parent,
                               help);
  };
  LogReviewWindow w(env_, kind, erase, print, help_, parent_);
  w.run();
}

}  // namespace tavlex::admin::gui
