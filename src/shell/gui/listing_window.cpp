#include "shell/gui/listing_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "shell/gui/button_bar.h"
#include "shell/gui/colours.h"
#include "shell/gui/find_dialog.h"
#include "shell/gui/listing_model.h"
#include "shell/gui/listing_view.h"
#include "shell/gui/main_window.h"
#include "shell/gui/message_bar.h"
#include "shell/gui/preferences_dialog.h"
#include "shell/gui/update_meter.h"
#include "shell/listing_rows.h"
#include "util/text.h"

namespace tavlex::gui {

namespace {

constexpr int kMinute = 60000;
constexpr int kLiveCheckMs = 2000;
constexpr int kWhite = 16777215;
constexpr int kTeal = 8421376;
constexpr int kDarkRed = 128;
constexpr int kLightGrey = 12632256;
constexpr int kNavy = 8388608;
// The listing window's least size, and its margin inside the client area when
// there is room for one (the place's own margin: one text cell).
constexpr QSize kLeast(160, 96);
constexpr int kMargin = 8;
// Columns narrower than this can still be dragged wider again.
constexpr int kLeastSection = 8;
// How many of a column's longest texts (by length) are measured at the font.
constexpr std::size_t kMeasured = 12;

QFont listing_font(const std::optional<shell::FontSpec>& spec, const QFont& fallback) {
  if (!spec) return fallback;
  QFont f(spec->face == "TIMES" ? "Times" : "Arial");
  f.setPixelSize(std::max(1, spec->height));  // the character height
  f.setBold(spec->bold);
  f.setItalic(spec->italic);
  return f;
}

}  // namespace

ListingWindow::ListingWindow(Env& env, MainWindow& main, shell::Procedures& procs, shell::StatusIcon& icon,
                             util::MessageBoxes& boxes)
    : env_(env),
      main_(main),
      procs_(procs),
      icon_(icon),
      boxes_(boxes),
      logic_(env, {*this, *this, *this, *this, *this}),
      fatal_([] { std::exit(1); }) {}

ListingWindow::~ListingWindow() {
  if (!QApplication::instance()) return;  // the widgets went with the application
  wait_pointer(false);
  if (window_) delete window_.data();
  if (seek_) delete seek_.data();
}

void ListingWindow::register_procedures(shell::Procedures& procs) {
  procs.set(shell::Procedure::INOUTHME, [this] { logic_.INOUTHME(env_.st.user.MUSERNAME); });
  procs.set(shell::Procedure::INOUTFND, [this] { logic_.INOUTFND(); });
  procs.set(shell::Procedure::INOUTSRT, [this] { logic_.INOUTSRT(); });
  procs.set(shell::Procedure::INOUTUPD, [this] { logic_.INOUTUPD(); });
  procs.set(shell::Procedure::USER_DISP, [this] { logic_.USER_DISP(); });
}

ListingModel* ListingWindow::model() const { return view_ ? view_->listing_model() : nullptr; }

// --- INOUTLST ------------------------------------------------------------------------------

void ListingWindow::INOUTLST(bool update) {
  if (window_) return;  // one listing at a time
  logic_.prepare();

  window_ = new QMdiSubWindow(nullptr, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window_->setObjectName("listingWindow");
  window_->setAttribute(Qt::WA_DeleteOnClose);
  window_->setWindowTitle(QString::fromStdString(env_.st.shell.CMSG));
  main_.mdi()->addSubWindow(window_);
  QScreen* screen = main_.screen() ? main_.screen() : QGuiApplication::primaryScreen();
  const QSize size = screen ? screen->size() : QSize(640, 480);
  const shell::WindowPlace p =
      shell::listing_place(size.width(), size.height(), QFontMetrics(QApplication::font()).height());
  place_ =
      QRect(p.left, p.top, std::max(kLeast.width(), p.right - p.left), std::max(kLeast.height(), p.bottom - p.top));
  place_window();
  window_->installEventFilter(this);
  main_.mdi()->viewport()->installEventFilter(this);

  Status opened = logic_.open_table();
  if (!opened) {
    boxes_.stop("File Access Error: USER.DB");
    fatal_();
    return;
  }
  wait_pointer(false);
  hmainwnd_ = QApplication::activeWindow() ? QApplication::activeWindow() : main_.window();

  discard_timer();
  timer_ = new QTimer(window_);
  timer_->setObjectName("listingTimer");
  timer_->setInterval(kMinute);
  connect(timer_, &QTimer::timeout, this, [this] { logic_.INOUTCTR(); });
  timer_->start();
  // Separate from OTIMER: it runs whichever window is active and whatever
  // command holds OTIMER stopped, so that every open board shows a change
  // made anywhere within a few seconds.
  live_timer_ = new QTimer(window_);
  live_timer_->setObjectName("liveTimer");
  live_timer_->setInterval(kLiveCheckMs);
  connect(live_timer_, &QTimer::timeout, this, [this] { logic_.live_check(); });
  live_timer_->start();

  make_seek_field();
  make_view();
  window_->setWidget(view_);
  restabilise();  // highlight the current record before the view takes the focus
  window_->show();
  view_->setFocus();
  if (update) {
    // The window remembered a moment ago is the active one by definition, even
    // while the window system has not yet reported the new main window active.
    just_built_ = true;
    logic_.INOUTUPD();
    just_built_ = false;
  } else {
    logic_.NOTHING();
  }
}

void ListingWindow::make_seek_field() {
  if (!seek_) {
    seek_ = new QLineEdit(main_.bar());
    seek_->setObjectName("seekField");
    seek_->setGeometry(504, 13, 60, 20);
    seek_->setReadOnly(true);
    seek_->setFocusPolicy(Qt::NoFocus);
    seek_->setFrame(true);
    QPalette pal = seek_->palette();
    pal.setColor(QPalette::Text, from_rgb_value(kDarkRed));
    pal.setColor(QPalette::Base, from_rgb_value(kLightGrey));
    seek_->setPalette(pal);
    pal.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    seek_->setPalette(pal);
    QFont f("Arial");
    f.setPixelSize(12);
    f.setBold(true);
    seek_->setFont(f);
    seek_->setPlaceholderText("Search");
    seek_->setToolTip(
        "Incremental search: type the beginning of a name in the listing to go to it. Backspace takes the last "
        "character back; Space or Esc clears the search.");
  }
  redraw_seek();
  seek_->show();
}

void ListingWindow::make_view() {
  auto* model = new ListingModel(logic_.rows());
  ListingView::Hooks hooks;
  hooks.busy = [this] { return logic_.guard().active(); };
  hooks.key = [this](int key, bool ctrl) {
    ctrl_ = ctrl;
    logic_.KEYSEEK(key);
    ctrl_ = false;
  };
  hooks.moved = [this](std::uint32_t recno) { go_to(recno); };
  hooks.current = [this] { return current_record(); };
  hooks.double_click = [this] { report_fault(procs_.run(shell::Procedure::INOUTUSR)); };
  hooks.right_click = [this] { logic_.INOUTHME(env_.st.user.MUSERNAME); };
  hooks.rows_taken = [this] { fit_columns(false); };
  view_ = new ListingView(model, std::move(hooks));
  model->setParent(view_);
  const ProgramState& st = env_.st;
  const int widths[] = {st.user.MUSERCOL1, st.user.MUSERCOL2, st.user.MUSERCOL3,
                        st.user.MUSERCOL4, st.user.MUSERCOL5, st.user.MUSERCOL6};
  QHeaderView* header = view_->horizontalHeader();
  // A width is taken exactly as stored, however narrow.
  header->setMinimumSectionSize(
      std::max(1, std::min({kLeastSection, widths[0], widths[1], widths[2], widths[3], widths[4], widths[5]})));
  for (int c = 0; c < shell::kListingColumns; ++c) {
    header->resizeSection(c, std::max(1, widths[c]));
    // The status picture's column keeps its width; a column the person set
    // keeps theirs.
    fitted_[c] = c > 0 && widths[c] == shell::kDefaultColumnWidths[c];
  }
  fitted_rows_ = 0;
  connect(header, &QHeaderView::sectionResized, this, [this](int c, int, int) {
    if (!fitting_ && c >= 0 && c < shell::kListingColumns) fitted_[c] = false;  // dragged: kept as set
  });
  connect(header, &QHeaderView::sectionClicked, this, [this](int c) { header_clicked(c); });
  // The column headers in the window system's active caption colours.
  header->setStyleSheet(
      QStringLiteral("QHeaderView::section { background-color: %1; color: %2; padding: 2px; border: 1px solid %3; }")
          .arg(from_rgb_value(kNavy).name(), from_rgb_value(kWhite).name(), from_rgb_value(kLightGrey).name()));
  apply_look();
}

// --- the window's place and the columns ------------------------------------------------------

void ListingWindow::place_window() {
  if (!window_) return;
  QRect area = main_.mdi()->viewport()->rect();
  if (area.width() > kLeast.width() + 2 * kMargin && area.height() > kLeast.height() + 2 * kMargin)
    area.adjust(kMargin, kMargin, -kMargin, -kMargin);
  const QSize size = place_.size().boundedTo(area.size());
  const QPoint at(std::clamp(place_.x(), area.left(), area.right() + 1 - size.width()),
                  std::clamp(place_.y(), area.top(), area.bottom() + 1 - size.height()));
  const QRect fitted(at, size);
  if (window_->geometry() == fitted) return;
  placing_ = true;
  window_->setGeometry(fitted);
  placing_ = false;
}

bool ListingWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Resize || type == QEvent::Move) {
    if (window_ && watched == window_.data() && !placing_) {
      // The person dragged or sized the window: that is its place now. Any
      // move ends inside the client area.
      if (QGuiApplication::mouseButtons() != Qt::NoButton) place_ = window_->geometry();
      QTimer::singleShot(0, this, [this] { place_window(); });
    } else if (watched == main_.mdi()->viewport() && type == QEvent::Resize) {
      place_window();
    }
  }
  return QObject::eventFilter(watched, event);
}

void ListingWindow::fit_columns(bool font_changed) {
  if (!view_ || std::none_of(fitted_.begin(), fitted_.end(), [](bool f) { return f; })) return;
  const shell::ListingRows& rows = logic_.rows();
  if (!font_changed && fitted_rows_ == rows.generation()) return;
  fitted_rows_ = rows.generation();

  // The longest texts of each column by length; a few of them are measured,
  // so that a listing of many people is not measured row by row.
  std::array<std::vector<std::string>, shell::kListingColumns> longest;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const shell::ListingRow row = rows.row(i);
    for (int c = 1; c < shell::kListingColumns; ++c) {
      if (!fitted_[c]) continue;
      std::string text = util::rtrim(row.text[static_cast<std::size_t>(c)]);
      if (text.empty()) continue;
      auto& kept = longest[static_cast<std::size_t>(c)];
      if (kept.size() < kMeasured) {
        kept.push_back(std::move(text));
      } else {
        auto shortest = std::min_element(
            kept.begin(), kept.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        if (shortest->size() < text.size()) *shortest = std::move(text);
      }
    }
  }
  const QFontMetrics fm(view_->font());
  // The cell delegate's margins on both sides, and the grid line.
  const int pad = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 2;
  QHeaderView* header = view_->horizontalHeader();
  fitting_ = true;
  for (int c = 1; c < shell::kListingColumns; ++c) {
    if (!fitted_[c]) continue;
    int want = std::max(shell::kDefaultColumnWidths[c], header->sectionSizeHint(c));
    for (const std::string& text : longest[static_cast<std::size_t>(c)])
      want = std::max(want, fm.horizontalAdvance(QString::fromStdString(text)) + pad);
    if (header->sectionSize(c) != want) header->resizeSection(c, want);
  }
  fitting_ = false;
}

void ListingWindow::header_clicked(int column) {
  // "User Name" sorts by name, the status picture's column by status; each
  // is F7 when the listing is in the other order. The other headers do nothing.
  const int sort = env_.st.user.MUSERSORT;
  if ((column == 1 && sort == 2) || (column == 0 && sort != 2)) report_fault(procs_.run(shell::Procedure::INOUTSRT));
}

// --- position ---------------------------------------------------------------------------------

std::uint32_t ListingWindow::current_record() {
  const int area = env_.db.selected();
  env_.db.select(shell::kListingArea);
  const std::uint32_t r = env_.db.recno();
  env_.db.select(area);
  return r;
}

void ListingWindow::go_to(std::uint32_t recno) {
  if (recno == 0) return;
  const int area = env_.db.selected();
  env_.db.select(shell::kListingArea);
  if (env_.db.used()) env_.db.go_to(recno);
  env_.db.select(area);
}

void ListingWindow::restabilise() {
  if (!view_) return;
  view_->sync(shell::ListingRows::Check::Now);
  view_->show_record(current_record());
  view_->ensure_highlight();
  view_->viewport()->update();
}

void ListingWindow::show_rows() {
  if (view_) view_->sync(shell::ListingRows::Check::Throttled);
}

void ListingWindow::tell(const std::string& text) {
  if (main_.message_bar()) main_.message_bar()->show_message(QString::fromStdString(text));
}

// --- the listing's life and controls -------------------------------------------------------

void ListingWindow::GET_COLS() {
  if (view_) logic_.GET_COLS();
}

void ListingWindow::discard_timer() {
  if (timer_) {
    timer_->stop();
    delete timer_.data();
  }
}

void ListingWindow::redraw_seek() {
  if (seek_) seek_->setText(QString::fromStdString(env_.st.shell.CSEEK));
}

void ListingWindow::close() {
  meter_close();
  if (live_timer_) live_timer_->stop();  // the tables close next; the window goes later
  if (window_) {
    window_->close();
    window_ = nullptr;
  }
}

void ListingWindow::focus() {
  if (view_) view_->setFocus();
}

// --- the listing's ports ---------------------------------------------------------------------

void ListingWindow::INOUTTMR(bool run) {
  if (!timer_) return;
  if (run)
    timer_->start();
  else
    timer_->stop();
}

void ListingWindow::set_title(const std::string& title) {
  if (window_) window_->setWindowTitle(QString::fromStdString(title));
}

bool ListingWindow::main_window_active() { return just_built_ || QApplication::activeWindow() == hmainwnd_.data(); }

void ListingWindow::wait_pointer(bool wait) {
  if (wait == waiting_) return;
  waiting_ = wait;
  if (wait)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void ListingWindow::apply_look() {
  if (!view_) return;
  const ShellState& sh = env_.st.shell;
  QPalette pal = view_->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Text, from_rgb_value(sh.MFORE));
    pal.setColor(group, QPalette::Base, from_rgb_value(sh.MBACK));
    pal.setColor(group, QPalette::Highlight, from_rgb_value(kTeal));
    pal.setColor(group, QPalette::HighlightedText, from_rgb_value(kWhite));
  }
  view_->setPalette(pal);
  const QFont f = listing_font(logic_.font(), view_->font());
  view_->setFont(f);
  view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 4);
  fit_columns(true);
  view_->viewport()->update();
}

std::vector<int> ListingWindow::column_widths() {
  std::vector<int> w;
  if (!view_) return w;
  // A column that follows its texts keeps its default width in the record,
  // so that it goes on following them.
  for (int c = 0; c < shell::kListingColumns; ++c)
    w.push_back(fitted_[c] ? shell::kDefaultColumnWidths[c] : view_->horizontalHeader()->sectionSize(c));
  return w;
}

void ListingWindow::meter_open() {
  if (!meter_) meter_ = new UpdateMeter(&main_);
  meter_->set_percent(0);
  meter_->show();
  meter_->move(main_.geometry().center() - meter_->rect().center());
  if (main_.bar()) main_.bar()->setEnabled(false);
}

void ListingWindow::meter_set(int percent) {
  if (meter_) meter_->set_percent(percent);
}

void ListingWindow::meter_close() {
  if (meter_) {
    meter_->close();
    delete meter_.data();
  }
  if (main_.bar()) main_.bar()->setEnabled(true);
}

std::optional<std::string> ListingWindow::find_name() {
  FindDialog dialog(&main_);
  return dialog.ask();
}

std::optional<shell::Preferences> ListingWindow::preferences(const shell::Preferences& initial) {
  PreferencesDialog dialog(initial, &main_);
  return dialog.ask();
}

}  // namespace tavlex::gui
