// Print jobs through QtPrintSupport: on the system's default printer, or into
// a PDF file through exactly the same drawing code.
#pragma once

#include <QString>

#include "reports/printer.h"

namespace tavlex::reports::gui {

class QtPrinter final : public Printer {
 public:
  // The system's default printer; no default printer gives jobs of status 0.
  QtPrinter() = default;
  // Every job goes into this PDF file instead.
  static QtPrinter to_pdf(const QString& path);

  std::unique_ptr<PrintJob> open(const std::string& document, bool landscape) override;

 private:
  QString pdf_path_;
};

}  // namespace tavlex::reports::gui
