// The in-out listing in its document window inside the main window: the
// browse over DUSER, the search field in the bar strip, the one-minute timer
// and the dialogs "UPDATE", "INOUTFND" and "USERSET". The procedures live in
// the core (ListingLogic); this class is their window side and implements
// every one of the core's listing ports.
//
// The document window takes its place from the screen, cut to the main
// window's client area: it always fits inside it, follows its resizes and
// cannot be dragged out of view. A column still at its default width grows
// to its longest text at the listing's font; a width the person dragged stays
// exactly as set. Clicking the "User Name" or the status column's header
// sorts by name or by status, as F7 does.
#pragma once

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>

#include "shell/board_window.h"
#include "shell/gui/listing_view.h"
#include "shell/gui/update_meter.h"
#include "shell/listing.h"
#include "shell/listing_dialogs.h"
#include "shell/listing_logic.h"
#include "shell/listing_look.h"
#include "shell/listing_meter.h"
#include "shell/procedures.h"
#include "shell/status_icon.h"
#include "status/listing_port.h"

namespace tavlex::gui {

class ListingModel;
class MainWindow;

class ListingWindow final : public QObject,
                            public shell::Listing,
                            public status::ListingPort,
                            public shell::ListingLook,
                            public shell::ListingMeter,
                            public shell::ListingDialogs,
                            public shell::BoardWindow {
  Q_OBJECT
 public:
  ListingWindow(Env& env, MainWindow& main, shell::Procedures& procs, shell::StatusIcon& icon,
                util::MessageBoxes& boxes);
  ~ListingWindow() override;

  // Registers INOUTHME, INOUTFND, INOUTSRT, INOUTUPD and USER_DISP.
  void register_procedures(shell::Procedures& procs);
  // What ends the program when USER.DB cannot be opened (after the stop box).
  void set_fatal(std::function<void()> fatal) { fatal_ = std::move(fatal); }

  shell::ListingLogic& logic() { return logic_; }
  QMdiSubWindow* window() const { return window_; }
  ListingView* view() const { return view_; }
  ListingModel* model() const;
  QLineEdit* seek_field() const { return seek_; }
  QTimer* timer() const { return timer_; }
  // The live check's timer: every two seconds, whichever window is active.
  QTimer* live_timer() const { return live_timer_; }
  UpdateMeter* meter() const { return meter_; }

  // shell::Listing
  void INOUTLST(bool update) override;
  void GET_COLS() override;
  void discard_timer() override;
  void close() override;

  // status::ListingPort
  void INOUTTMR(bool run) override;
  void redraw_seek() override;
  void focus() override;
  void restabilise() override;
  void status_icon_update() override { icon_.update(env_.st.shell.CMYSTAT); }

  // shell::ListingLook
  void show_rows() override;
  void apply_look() override;
  std::vector<int> column_widths() override;

  // shell::ListingMeter
  void meter_open() override;
  void meter_set(int percent) override;
  void meter_close() override;

  // shell::ListingDialogs
  std::optional<std::string> find_name() override;
  std::optional<shell::Preferences> preferences(const shell::Preferences& initial) override;

  // shell::BoardWindow
  bool main_window_active() override;
  bool ctrl_held() override { return ctrl_; }
  void wait_pointer(bool wait) override;
  void set_title(const std::string& title) override;
  void tell(const std::string& text) override;

  // The place the window is kept at (before it is cut to the client area).
  QRect wanted_place() const { return place_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void make_seek_field();
  void make_view();
  // The window at its wanted place, cut to the main window's client area.
  void place_window();
  // Columns still at their default widths to their longest texts.
  void fit_columns(bool font_changed);
  void header_clicked(int column);
  void go_to(std::uint32_t recno);
  std::uint32_t current_record();

  Env& env_;
  MainWindow& main_;
  shell::Procedures& procs_;
  shell::StatusIcon& icon_;
  util::MessageBoxes& boxes_;
  shell::ListingLogic logic_;
  std::function<void()> fatal_;
  QPointer<QMdiSubWindow> window_;
  QPointer<ListingView> view_;
  QPointer<QLineEdit> seek_;
  QPointer<QTimer> timer_;
  QPointer<QTimer> live_timer_;
  QPointer<UpdateMeter> meter_;
  QPointer<QWidget> hmainwnd_;
  bool ctrl_ = false;
  bool waiting_ = false;
  bool just_built_ = false;
  QRect place_;
  bool placing_ = false;
  std::array<bool, shell::kListingColumns> fitted_{};  // the column follows its texts
  bool fitting_ = false;
  std::uint64_t fitted_rows_ = 0;  // the rows' generation the widths were fitted to
};

}  // namespace tavlex::gui
