/*
 * Drives the index rebuild's windows for the core: a modal confirmation, then a modeless progress
 * window with four meters numbered 101 to 104 that the core fills by meter number, and finally a
 * text report. open_progress must come before set_total and set_value. Until then, and after
 * close_progress, meter returns null and those calls do nothing.
 */
#include "admin/gui/rebuild_screen.h"

#include <QProgressBar>

#include "store/tables.h"

namespace tavlex::admin::gui {

QtRebuildScreen::~QtRebuildScreen() = default;

bool QtRebuildScreen::confirm() {
  tavlex::gui::FormDialog<Ui::A_INDX1> d("A_INDX1", parent_);
  d.close_on(d.ui.id901, 901);
  d.close_on(d.ui.id902, 902);
  // Only the 901 button confirms; any other way of closing counts as no.
  return d.run() == 901;
}

QProgressBar* QtRebuildScreen::meter(int id) const {
  if (!progress_) return nullptr;
  switch (id) {
    case 101:
      return progress_->ui.id101;
    case 102:
      return progress_->ui.id102;
    case 103:
      return progress_->ui.id103;
    case 104:
      return progress_->ui.id104;
    default:
      return nullptr;
  }
}

void QtRebuildScreen::open_progress() {
  progress_ = std::make_unique<Progress>("A_INDX2", parent_);
  progress_->setModal(false);
  for (int id = 101; id <= 104; ++id) {
    meter(id)->setRange(0, 1);  // empty until its step starts
    meter(id)->setValue(0);
  }
  progress_->show();
}

void QtRebuildScreen::set_total(int meter_id, std::uint32_t total) {
  if (auto* m = meter(meter_id)) {
    // An empty table shows a full meter once its (empty) index is written.
    const int max = total == 0 ? 1 : static_cast<int>(std::min<std::uint32_t>(total, INT32_MAX));
    m->setRange(0, max);
    m->setValue(total == 0 ? 1 : 0);
  }
}

void QtRebuildScreen::set_value(int meter_id, std::uint32_t value) {
  if (auto* m = meter(meter_id)) {
    // Values past the maximum are clamped, so 700 on a 0..500 meter shows 500; repaint draws at
    // once instead of waiting for the event loop.
    m->setValue(static_cast<int>(std::min<std::uint32_t>(value, static_cast<std::uint32_t>(m->maximum()))));
    m->repaint();
  }
}

void QtRebuildScreen::close_progress() {
  if (progress_) progress_->close();
  progress_.reset();
}

std::string rebuild_report(const RebuildResult& r) {
  const struct {
    const char* index;
    const char* table;
    bool done;
  } steps[] = {{store::kUserN1File, store::kUserFile, r.user_n1},
               {store::kUserN2File, store::kUserFile, r.user_n2},
               {store::kActyNxFile, store::kActyFile, r.acty_nx},
               {store::kErrsNxFile, store::kErrsFile, r.errs_nx}};
  std::string rebuilt, skipped, failed;
  // Step i pairs with r.why[i], so the order of steps must match the order the results are stored
  // in.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& s = steps[i];
    const Status& why = r.why[i];
    // A step that is not done counts as failed only when it has an error other than InUse. Not
    // done with InUse, or with no error, lands in the skipped list with its table in parentheses.
    if (!s.done && !why && why.error().code != ErrorCode::InUse) {
      failed += "\n" + std::string(s.index) + ": " + why.error().message;
      continue;
    }
    std::string& list = s.done ? rebuilt : skipped;
    list += (list.empty() ? "" : ", ") + std::string(s.index);
    if (!s.done) list += std::string(" (") + s.table + ")";
  }
  std::string text = rebuilt.empty() ? "No index file was rebuilt." : "Rebuilt: " + rebuilt + ".";
  if (!failed.empty()) text += "\n\nNot rebuilt because a write failed:" + failed;
  if (!skipped.empty())
    text += "\n\nSkipped because the table is in use on another workstation: " + skipped +
            ".\nClose Tavlex on every other workstation and rebuild again for these.";
  if (!r.user_n1) text += "\nDeleted people stay in USER.DB until USER.N1 is rebuilt.";
  return text;
}

void QtRebuildScreen::show_result(const RebuildResult& result) {
  if (boxes_) boxes_->info(rebuild_report(result), "Rebuild Indexes");
}

}  // namespace tavlex::admin::gui
