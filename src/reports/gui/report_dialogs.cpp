/*
 * Builds the Qt report dialogs and adapts them to the ReportDialogs port. Every control is made
 * through `control`, which sets the id<N> name and controlId property and parents the widget to
 * the dialog. PrintFormDialog copies the form in, edits it in widgets and rebuilds it in form().
 * The width buttons change form_.widths through the WidthSource. QtReportDialogs runs each dialog
 * modally and centred, and writes the result back only on acceptance. The progress meters are
 * non-modal windows that close when their Meter is destroyed.
 */
#include "reports/gui/report_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "util/gui/file_dialog.h"
#include "util/text.h"

namespace tavlex::reports::gui {

namespace {

// The widget is owned by `parent` through Qt's parent tree, so it is deleted with the dialog.
template <class W, class... Args>
W* control(QWidget* parent, int id, Args&&... args) {
  W* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(QStringLiteral("id%1").arg(id));
  w->setProperty("controlId", id);
  return w;
}

QString from_text(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string to_text(const QString& s) { return s.toLatin1().toStdString(); }

// adjustSize runs first so rect() has the final size. A dialog without a parent is left where Qt
// puts it.
void centre(QDialog* d) {
  if (QWidget* p = d->parentWidget()) {
    d->adjustSize();
    d->move(p->geometry().center() - d->rect().center());
  }
}

// Pads to `width`, but never cuts what was typed.
std::string hold(const QString& text, std::size_t width) {
  // A 45-character entry with width 40 stays 45 characters; only shorter text is padded.
  std::string s = to_text(text);
  return s.size() < width ? util::padr(s, width) : s;
}

}  // namespace

// Only '/' splits the path. With no slash, lastIndexOf gives -1, so the whole name is upper-cased:
// "out/report.txt" gives "out/REPORT.TXT".
QString upper_file_part(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return path.left(slash + 1) + path.mid(slash + 1).toUpper();
}

// The folder is created on every call, and show_file_path calls this on each keystroke. cleanPath
// folds "sub/../x.txt" to "<folder>/x.txt".
QString report_file_path(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty() || QDir::isAbsolutePath(trimmed)) return trimmed;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  QDir().mkpath(folder);
  return QDir::cleanPath(folder + QLatin1Char('/') + trimmed);
}

Print1Dialog::Print1Dialog(QWidget* parent, HelpHook help) : QDialog(parent) {
  setObjectName("PRINT1");
  setWindowTitle(tr("Print"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Send the report to:"), this));
  auto* row = new QHBoxLayout;
  auto add = [&](int id, const QString& text, Destination d) {
    auto* b = control<QPushButton>(this, id, text);
    row->addWidget(b);
    // Each button stores its choice before closing, so choice() holds it after exec returns.
    connect(b, &QPushButton::clicked, this, [this, d] {
      choice_ = d;
      d == Destination::Cancel ? reject() : accept();
    });
    return b;
  };
  add(901, tr("&Printer"), Destination::Printer)->setDefault(true);
  add(902, tr("&File"), Destination::File);
  add(903, tr("&Cancel"), Destination::Cancel);
  auto* h = control<QPushButton>(this, 904, tr("&Help"));
  row->addWidget(h);
  // `help` is captured by value, so the hook outlives the constructor's argument.
  connect(h, &QPushButton::clicked, this, [help] {
    if (help) help(QStringLiteral("Printing"));
  });
  layout->addLayout(row);
  // Any other way of closing leaves choice_ at Cancel.
  connect(this, &QDialog::rejected, this, [this] { choice_ = Destination::Cancel; });
}

PrintFormDialog::PrintFormDialog(Target target, const ReportForm& form, WidthSource widths, QWidget* parent,
                                 HelpHook help)
    : QDialog(parent), target_(target), form_(form), widths_(std::move(widths)) {
  const bool printer = target == Target::Printer;
  setObjectName(printer ? "PRINT2" : "PRINT3");
  setWindowTitle(printer ? tr("Print to Printer") : tr("Print to File"));
  auto* grid = new QGridLayout(this);
  int r = 0;

  // A label's "&" underlines its letter, which goes to the field.
  auto label_for = [this, grid, &r](const QString& text, QWidget* field) {
    auto* label = new QLabel(text, this);
    label->setBuddy(field);
    grid->addWidget(label, r, 0);
  };
  // The stored headings are padded, so they are trimmed for editing; the 40-character limit
  // matches the padding in form().
  heading1_ = control<QLineEdit>(this, 101, from_text(util::rtrim(form.heading1)));
  heading1_->setMaxLength(40);
  label_for(tr("Heading &1:"), heading1_);
  grid->addWidget(heading1_, r++, 1, 1, 5);
  heading2_ = control<QLineEdit>(this, 102, from_text(util::rtrim(form.heading2)));
  heading2_->setMaxLength(40);
  label_for(tr("Heading &2:"), heading2_);
  grid->addWidget(heading2_, r++, 1, 1, 5);
  if (!printer) {
    file_ = control<QLineEdit>(this, 103, upper_file_part(from_text(util::rtrim(form.file_name))));
    label_for(tr("File &name:"), file_);
    auto* row = new QHBoxLayout;
    row->addWidget(file_, 1);
    auto* browse = control<QPushButton>(this, 904, tr("&Browse..."));
    browse->setAutoDefault(false);
    // The save dialog starts at the resolved full path. Cancelling leaves the field as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
      const std::optional<QString> chosen =
          tavlex::gui::FileDialog::getSaveFileName(this, tr("Print to File"), file_path());
      if (chosen) file_->setText(upper_file_part(*chosen));
      file_->setFocus();
    });
    row->addWidget(browse);
    grid->addLayout(row, r++, 1, 1, 5);
    file_path_ = new QLabel(this);
    file_path_->setObjectName("filePath");
    file_path_->setWordWrap(true);
    file_path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(file_path_, r++, 1, 1, 5);
    // The resolved path is shown again after each change.
    connect(file_, &QLineEdit::textChanged, this, [this] { show_file_path(); });
    show_file_path();
  }

  const PrintOptions& o = form.options;
  // The fifth option depends on the target: landscape for the printer, page breaks for a file.
  // form() writes back to the same field.
  const std::array<std::pair<QString, bool>, 5> opts = {{
      {tr("Print heading line 1"), o.heading1},
      {tr("Print heading line 2"), o.heading2},
      {tr("Print date and time"), o.date_line},
      {tr("Print page numbers"), o.page_line},
      printer ? std::pair{tr("Landscape"), o.landscape} : std::pair{tr("Page breaks"), o.page_breaks},
  }};
  for (int i = 0; i < 5; ++i) {
    options_[i] = control<QCheckBox>(this, 201 + i, opts[i].first);
    options_[i]->setChecked(opts[i].second);
    // Three options fit in a row, each two columns wide: i = 4 goes to row r + 1, column 3.
    grid->addWidget(options_[i], r + i / 3, 1 + (i % 3) * 2, 1, 2);
  }
  r += 2;

  QPalette pal;
  pal.setColor(QPalette::Base, QColor(192, 192, 192));
  pal.setColor(QPalette::Text, printer ? QColor(0, 0, 128) : QColor(0, 0, 0));
  grid->addWidget(new QLabel(tr("Column widths:"), this), r, 0);
  for (int k = 0; k < 5; ++k) {
    auto* label = control<QLabel>(this, 301 + k, from_text(form.headers[k]));
    grid->addWidget(label, r, 1 + k);
    // The width fields are display only; just the width buttons change form_.widths.
    width_fields_[k] = control<QLineEdit>(this, 401 + k);
    width_fields_[k]->setReadOnly(true);
    width_fields_[k]->setFocusPolicy(Qt::NoFocus);
    width_fields_[k]->setPalette(pal);
    width_fields_[k]->setMaxLength(2);
    grid->addWidget(width_fields_[k], r + 1, 1 + k);
  }
  r += 2;
  show_widths();

  auto* buttons = new QHBoxLayout;
  auto width_button = [&](int id, const QString& text, WidthSet set) {
    auto* b = control<QPushButton>(this, id, text);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, set] {
      // With no WidthSource, a button only redisplays the current widths.
      if (widths_) form_.widths = widths_(set);
      show_widths();
    });
    buttons->addWidget(b);
  };
  width_button(801, tr("&Default"), WidthSet::Default);
  width_button(802, tr("Fit to &Data"), WidthSet::Fit);
  width_button(803, tr("F&ull"), WidthSet::Full);
  buttons->addStretch();
  auto* ok = control<QPushButton>(this, 901, tr("&OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = control<QPushButton>(this, 902, tr("&Cancel"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* helpb = control<QPushButton>(this, 903, tr("&Help"));
  connect(helpb, &QPushButton::clicked, this, [this, help] {
    if (help) help(QStringLiteral("Printing"));
    // Focus goes back to the first heading after help.
    heading1_->setFocus();
  });
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(helpb);
  grid->addLayout(buttons, r, 0, 1, 6);
}

QString PrintFormDialog::file_path() const {
  // The printer dialog has no file field and gives an empty path. The text is upper-cased and
  // resolved the same way here as in form().
  return file_ ? report_file_path(upper_file_part(file_->text().trimmed())) : QString();
}

void PrintFormDialog::show_file_path() {
  if (!file_path_) return;
  const QString path = file_path();
  file_path_->setText(path.isEmpty() ? tr("Type a file name.") : tr("Will be saved as %1").arg(path));
}

void PrintFormDialog::show_widths() {
  // Each width is right-aligned in two places, so 7 shows as " 7".
  for (int k = 0; k < 5; ++k) width_fields_[k]->setText(QStringLiteral("%1").arg(form_.widths[k], 2));
}

ReportForm PrintFormDialog::form() const {
  // The copy keeps widths changed by the buttons. A full file path longer than 64 is kept whole by
  // hold.
  ReportForm f = form_;
  f.heading1 = hold(heading1_->text(), 40);
  f.heading2 = hold(heading2_->text(), 40);
  if (file_) f.file_name = hold(file_path(), 64);
  f.options.heading1 = options_[0]->isChecked();
  f.options.heading2 = options_[1]->isChecked();
  f.options.date_line = options_[2]->isChecked();
  f.options.page_line = options_[3]->isChecked();
  (target_ == Target::Printer ? f.options.landscape : f.options.page_breaks) = options_[4]->isChecked();
  return f;
}

ProgressWindow::ProgressWindow(const QString& name, const QString& caption, QWidget* parent) : QDialog(parent) {
  setObjectName(name);
  setWindowTitle(caption);
  // Non-modal, so the caller can keep working and update the meter.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(caption, this));
  meter_ = control<QProgressBar>(this, 101);
  meter_->setRange(0, 100);
  meter_->setValue(0);
  layout->addWidget(meter_);
}

namespace {

class WindowMeter final : public Meter {
 public:
  WindowMeter(const QString& name, const QString& caption, QWidget* parent)
      : window_(new ProgressWindow(name, caption, parent)) {
    // The window deletes itself on close. The QPointer then turns null, so set and the destructor
    // skip a window the user already closed.
    window_->setAttribute(Qt::WA_DeleteOnClose);
    centre(window_);
    window_->show();
  }
  ~WindowMeter() override {
    if (window_) window_->close();
  }
  void set(int percent) override {
    if (!window_) return;
    window_->meter()->setValue(percent);
    // repaint paints at once, while work that does not return to the event loop would leave an
    // update pending.
    window_->meter()->repaint();
  }

 private:
  QPointer<ProgressWindow> window_;
};

}  // namespace

Destination QtReportDialogs::PRINT1() {
  Print1Dialog d(parent_, help_);
  centre(&d);
  d.exec();
  return d.choice();
}

// The caller's form is replaced only on OK; cancelling leaves it untouched.
bool QtReportDialogs::run_form(PrintFormDialog::Target target, ReportForm& form, const WidthSource& widths) {
  PrintFormDialog d(target, form, widths, parent_, help_);
  centre(&d);
  if (d.exec() != QDialog::Accepted) return false;
  form = d.form();
  return true;
}

bool QtReportDialogs::PRINT2(ReportForm& form, const WidthSource& widths) {
  return run_form(PrintFormDialog::Target::Printer, form, widths);
}

bool QtReportDialogs::PRINT3(ReportForm& form, const WidthSource& widths) {
  return run_form(PrintFormDialog::Target::File, form, widths);
}

// The window opens now and closes when the returned meter is destroyed.
std::unique_ptr<Meter> QtReportDialogs::PRINTING() {
  return std::make_unique<WindowMeter>("PRINTING", QObject::tr("Printing..."), parent_);
}

std::unique_ptr<Meter> QtReportDialogs::CALCULATING() {
  return std::make_unique<WindowMeter>("CALCULATING", QObject::tr("Calculating..."), parent_);
}

void QtReportDialogs::file_written(const std::string& path) {
  // The main window shows a status tip in its message bar.
  QWidget* top = parent_;
  while (top && top->parentWidget()) top = top->parentWidget();
  // A parent that was destroyed or never given leaves the message unshown.
  if (!top) return;
  QStatusTipEvent tip(QObject::tr("The report was written to %1").arg(QString::fromStdString(path)));
  // sendEvent delivers the event before it returns, so the stack event is still alive.
  QCoreApplication::sendEvent(top, &tip);
}

}  // namespace tavlex::reports::gui
