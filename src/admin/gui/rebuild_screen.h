// The index rebuild's dialogs: the confirmation "A_INDX1" and the progress
// window "A_INDX2" with its four meters.
#pragma once

#include <QPointer>
#include <memory>

#include "admin/rebuild.h"
#include "ui_A_INDX1.h"
#include "ui_A_INDX2.h"
#include "util/gui/resource_dialog.h"
#include "util/ports.h"

namespace tavlex::admin::gui {

// What a rebuild did, for the administrator: the index files rebuilt and
// those skipped because their table is in use on another workstation.
std::string rebuild_report(const RebuildResult& result);

class QtRebuildScreen final : public RebuildScreen {
 public:
  // `boxes` shows the result when given.
  explicit QtRebuildScreen(QWidget* parent = nullptr, util::MessageBoxes* boxes = nullptr)
      : parent_(parent), boxes_(boxes) {}
  ~QtRebuildScreen() override;
  bool confirm() override;
  void open_progress() override;
  void set_total(int meter, std::uint32_t total) override;
  void set_value(int meter, std::uint32_t value) override;
  void close_progress() override;
  void show_result(const RebuildResult& result) override;
  // The progress window while it is open (for tests).
  tavlex::gui::ResourceDialog* progress() const { return progress_.get(); }

 private:
  using Progress = tavlex::gui::FormDialog<Ui::A_INDX2>;
  // Meter 101 to 104 of the progress window; null for any other number.
  QProgressBar* meter(int id) const;
  QWidget* parent_;
  util::MessageBoxes* boxes_;
  std::unique_ptr<Progress> progress_;
};

}  // namespace tavlex::admin::gui
