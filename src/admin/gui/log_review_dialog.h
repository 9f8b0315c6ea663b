// The log review dialogs "A_ACTY" and "A_ERRS": the browse of the log, and
// the Close (901), Erase (902), Print (903) and Help (904) buttons.
#pragma once

#include <functional>

#include "admin/gui/log_model.h"
#include "admin/gui/setup_dialogs.h"
#include "util/gui/resource_dialog.h"
#include "util/ports.h"

class QPushButton;
class QTableView;

namespace tavlex::admin::gui {

class LogReviewWindow : public tavlex::gui::ResourceDialog {
  Q_OBJECT
 public:
  // `print` prints the log open in the current work area.
  LogReviewWindow(Env& env, LogKind kind, std::function<void()> erase, std::function<void(QWidget*)> print,
                  HelpHook help, QWidget* parent = nullptr);
  LogModel& model() { return *model_; }
  QTableView* browse() const { return controls_.browse; }

 private:
  // The controls of whichever form the log has ("A_ACTY" or "A_ERRS").
  struct Controls {
    QTableView* browse;
    QPushButton *close, *erase, *print, *help;
  };
  template <class Form>
  static Controls build(QDialog* dialog) {
    Form form;
    form.setupUi(dialog);
    return {form.id101, form.id901, form.id902, form.id903, form.id904};
  }
  void resync();
  Controls controls_;
  LogModel* model_;
};

class QtLogReviewDialog final : public LogReviewDialog {
 public:
  QtLogReviewDialog(Env& env, util::MessageBoxes& boxes, QWidget* parent = nullptr, HelpHook help = {})
      : env_(env), boxes_(boxes), parent_(parent), help_(std::move(help)) {}
  void run(LogKind kind, const std::function<void()>& erase) override;

 private:
  Env& env_;
  util::MessageBoxes& boxes_;
  QWidget* parent_;
  HelpHook help_;
};

}  // namespace tavlex::admin::gui
