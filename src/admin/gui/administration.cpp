/*
 * Binds six administration procedures on the board to handlers. Each handler builds its Qt dialog
 * or screen over the board window, runs the matching administration routine with it, and passes
 * the resulting Status to report. The handlers capture env and boxes by reference, so the board's
 * Env and the MessageBoxes passed in must outlive the registered procedures. The help hook opens
 * help windows parented to the board window.
 */
#include "admin/gui/administration.h"

#include "admin/gui/log_review_dialog.h"
#include "admin/gui/rebuild_screen.h"
#include "admin/gui/setup_dialogs.h"
#include "admin/gui/summary_dialog.h"
#include "admin/log_review.h"
#include "admin/rights.h"
#include "shell/gui/board.h"
#include "shell/gui/help_window.h"

namespace tavlex::admin::gui {

namespace {

// A refusal is said plainly, and so is a write that failed (a full disk);
// every other outcome (a table or record held elsewhere, which goes to the
// error log) is silent, as the dialogs are.
void report(const Status& s, util::MessageBoxes& boxes) {
  // A success shows nothing.
  if (s) return;
  switch (s.error().code) {
    case ErrorCode::Denied:
      boxes.stop(s.error().message);
      break;
    case ErrorCode::InUse:
    case ErrorCode::Locked:
    case ErrorCode::Cancelled:
      break;
    default:
      // Any other error shows a fixed heading, a blank line, then the error's own message.
      boxes.stop("The change could not be saved.\n\n" + s.error().message);
      break;
  }
}

}  // namespace

void register_administration(tavlex::gui::Board& board, util::MessageBoxes& boxes) {
  Env& env = board.env();
  QWidget* window = &board.window();
  HelpHook help = [window](const QString& keyword) { tavlex::gui::open_help(keyword, window); };
  auto& procs = board.procedures();
  using shell::Procedure;
  procs.set(Procedure::ADMN_SYST, [&env, &boxes, window, help] {
    QtSystSetupDialog dialog(window, help);
    report(ADMN_SYST(env, dialog), boxes);
  });
  procs.set(Procedure::ADMN_TVLX, [&env, &boxes, window, help] {
    QtTvlxSetupDialog dialog(window, help);
    report(ADMN_TVLX(env, dialog), boxes);
  });
  // The activity and error log reviews use the same dialog class; which log is shown rests on
  // ADMN_ACTY or ADMN_ERRS.
  procs.set(Procedure::ADMN_ACTY, [&env, &boxes, window, help] {
    QtLogReviewDialog dialog(env, boxes, window, help);
    report(ADMN_ACTY(env, dialog, boxes), boxes);
  });
  procs.set(Procedure::ADMN_ERRS, [&env, &boxes, window, help] {
    QtLogReviewDialog dialog(env, boxes, window, help);
    report(ADMN_ERRS(env, dialog, boxes), boxes);
  });
  // The rebuild screen gets no help hook, and it takes the message boxes as a pointer.
  procs.set(Procedure::ADMN_INDX, [&env, &boxes, window] {
    QtRebuildScreen screen(window, &boxes);
    report(ADMN_INDX(env, screen), boxes);
  });
  procs.set(Procedure::ADMN_SUMM, [&env, &boxes, window, help] {
    QtSummaryDialog dialog(window, help);
    report(ADMN_SUMM(env, dialog), boxes);
  });
}

}  // namespace tavlex::admin::gui
