/*
 * Implements PrintJob on QPrinter and QPainter. QtPrinter::open builds a QPrinter, either for a
 * PDF file or for the default printer, and hands it to a QtPrintJob. The job starts painting in
 * its constructor and reports status 1 only when that succeeds. With status 0, metrics,
 * page_length, start_page and say do nothing or return zero. Callers work in points, and each job
 * converts them with px_, its device pixels per point.
 */
#include "reports/gui/qt_printer.h"

#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <vector>

namespace tavlex::reports::gui {

namespace {

// One job: a QPrinter with a painter on it. Positions arrive in points from
// the top left of the printable area and are scaled to device pixels.
class QtPrintJob final : public PrintJob {
 public:
  QtPrintJob(std::unique_ptr<QPrinter> printer, const std::string& document, bool landscape)
      : printer_(std::move(printer)) {
    if (!printer_) return;
    printer_->setDocName(QString::fromLatin1(document.c_str()));
    printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setFullPage(false);
    // If the painter cannot begin, status_ stays 0 and every drawing method returns early.
    if (painter_.begin(printer_.get())) {
      status_ = 1;
      // Converts points to device pixels: a 600 dpi printer gives 600 / 72 ≈ 8.33 pixels per
      // point.
      px_ = printer_->resolution() / 72.0;
    }
  }
  // Ending the painter here finishes the document, even if the caller never calls end.
  ~QtPrintJob() override { end(); }

  int status() const override { return status_; }

  int make_font(const FontSpec& spec) override {
    QFont f(QString::fromLatin1(spec.face.c_str()));
    f.setPointSize(spec.points);
    f.setBold(spec.bold);
    f.setStyleHint(QFont::SansSerif);
    fonts_.push_back(f);
    return static_cast<int>(fonts_.size()) - 1;
  }

  FontMetrics metrics(int font) const override {
    if (!status_) return {};
    const QFontMetricsF m(fonts_.at(static_cast<std::size_t>(font)), printer_.get());
    // Qt measures in device pixels; dividing by px_ returns points to the caller.
    return {m.height() / px_, m.averageCharWidth() / px_};
  }

  double page_length() const override { return status_ ? printer_->pageRect(QPrinter::DevicePixel).height() / px_ : 0; }

  void start_page() override {
    if (!status_) return;
    // QPainter::begin already opened page one, so newPage runs only from the second start_page on.
    if (pages_++ > 0) printer_->newPage();  // the painter opened the first page
  }
  void end_page() override {}

  void say(double row, double col, std::string_view text, int font) override {
    if (!status_) return;
    const QFont& f = fonts_.at(static_cast<std::size_t>(font));
    painter_.setFont(f);
    const QFontMetricsF m(f, printer_.get());
    // `row` is the top of the line; adding the ascent puts the baseline below it.
    painter_.drawText(QPointF(col * px_, row * px_ + m.ascent()),
                      QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  }

  void end() override {
    if (painter_.isActive()) painter_.end();
  }

 private:
  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  std::vector<QFont> fonts_;
  int status_ = 0;
  int pages_ = 0;
  double px_ = 1;
};

}  // namespace

QtPrinter QtPrinter::to_pdf(const QString& path) {
  QtPrinter p;
  p.pdf_path_ = path;
  return p;
}

std::unique_ptr<PrintJob> QtPrinter::open(const std::string& document, bool landscape) {
  // The wait cursor covers the printer lookup and painter start, and it is restored before the job
  // returns.
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  std::unique_ptr<QPrinter> printer;
  if (!pdf_path_.isEmpty()) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf_path_);
  } else {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // With no default printer, `printer` stays null, and the job gets status 0.
    if (!info.isNull()) printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }
  auto job = std::make_unique<QtPrintJob>(std::move(printer), document, landscape);
  QGuiApplication::restoreOverrideCursor();
  return job;
}

}  // namespace tavlex::reports::gui
