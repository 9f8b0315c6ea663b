// The printer as the reports reach it: print jobs that place text at
// positions given in points from the top left of the printable area.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tavlex::reports {

// A printer font's measures, in points.
struct FontMetrics {
  double line_height = 0;
  double average_width = 0;
};

struct FontSpec {
  std::string face;
  int points = 0;
  bool bold = false;
};

// One print job. Positions are in points (1/72 inch) from the top left of the
// printable area.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual int status() const = 0;                   // greater than 0 when the printer could be opened
  virtual int make_font(const FontSpec& spec) = 0;  // a font id for say()
  virtual FontMetrics metrics(int font) const = 0;
  virtual double page_length() const = 0;  // printable page length
  virtual void start_page() = 0;
  virtual void end_page() = 0;
  virtual void say(double row, double col, std::string_view text, int font) = 0;
  virtual void end() = 0;  // ends the job and sends the document
  // After end(): whether the document reached its destination (a file
  // printer can fail to write it).
  virtual bool delivered() const { return true; }
};

// Opens print jobs on the system's default printer, without a selection dialog.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual std::unique_ptr<PrintJob> open(const std::string& document, bool landscape) = 0;
};

}  // namespace tavlex::reports
