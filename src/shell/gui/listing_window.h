// The listing's document window inside the main window. Until the in-out
// listing is built this window stands in for it: it has the listing's title
// and place and says that the listing is not available yet.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>

#include "shell/listing.h"
#include "util/state.h"

class QMdiArea;

namespace tavlex::gui {

class ListingWindow final : public shell::Listing {
public:
  ListingWindow(ProgramState& st, QMdiArea* mdi) : st_(st), mdi_(mdi) {}

  void INOUTLST(bool update) override;
  void INOUTTMR(bool) override {}
  void GET_COLS() override {}
  void discard_timer() override {}
  void redraw_seek() override {}
  void close() override;
  void focus() override;

  QMdiSubWindow* window() const { return window_; }

private:
  ProgramState& st_;
  QMdiArea* mdi_;
  QPointer<QMdiSubWindow> window_;
};

}  // namespace tavlex::gui
