// The index rebuild's dialogs: the confirmation "A_INDX1" and the progress
// window "A_INDX2" with its four meters.
#pragma once

#include <QPointer>
#include <memory>

#include "admin/rebuild.h"
#include "util/gui/resource_dialog.h"

namespace tavlex::admin::gui {

class QtRebuildScreen final : public RebuildScreen {
 public:
  explicit QtRebuildScreen(QWidget* parent = nullptr) : parent_(parent) {}
  ~QtRebuildScreen() override;
  bool confirm() override;
  void open_progress() override;
  void set_total(int meter, std::uint32_t total) override;
  void set_value(int meter, std::uint32_t value) override;
  void close_progress() override;
  // The progress window while it is open (for tests).
  tavlex::gui::ResourceDialog* progress() const { return progress_.get(); }

 private:
  QWidget* parent_;
  std::unique_ptr<tavlex::gui::ResourceDialog> progress_;
};

}  // namespace tavlex::admin::gui
