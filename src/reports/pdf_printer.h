// Print jobs drawn into a PDF file instead of onto paper: the same layout code
// (MAINPRINTP, the roll-call) places the same text, with no printer, no
// window system and no library beyond the standard one, so that the tool can
// make the printed reports from a script or a cron job.
//
// The file is PDF 1.4 with the standard fonts Helvetica and Helvetica-Bold
// (Arial's metrics) in WinAnsiEncoding on A4 paper; the printable area starts
// half an inch in from each edge. Text is UTF-8; characters outside Latin-1
// are written as "?".
#pragma once

#include <memory>
#include <string>

#include "reports/printer.h"

namespace tavlex::reports {

class PdfPrinter final : public Printer {
 public:
  explicit PdfPrinter(std::string path) : path_(std::move(path)) {}
  // A job of status 0 when the file cannot be created. The file is written
  // when the job ends.
  std::unique_ptr<PrintJob> open(const std::string& document, bool landscape) override;
  // Why the last job's file could not be created or written; empty when it was.
  const std::string& error() const { return *error_; }

 private:
  std::string path_;
  std::shared_ptr<std::string> error_ = std::make_shared<std::string>();
};

}  // namespace tavlex::reports
