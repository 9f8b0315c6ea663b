// What a report asks of the person and where it tells what it did: one call
// per dialog (values in, choice out), a progress meter, and the log of print
// events.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "reports/kinds.h"
#include "util/state.h"

namespace tavlex::reports {

// A progress window with a meter from 0 to 100; closed when destroyed.
class Meter {
 public:
  virtual ~Meter() = default;
  virtual void set(int percent) = 0;
};

class NullMeter final : public Meter {
 public:
  void set(int) override {}
};

enum class Destination { Printer, File, Cancel };
enum class WidthSet { Default, Fit, Full };

// What the printer and file dialogs show and edit. Heading lines are held
// padded to 40 characters, the file name to 64.
struct ReportForm {
  std::string heading1;
  std::string heading2;
  std::string file_name;
  PrintOptions options;
  std::array<std::string, 5> headers;
  Widths widths{};
};

// Gives the widths for the dialog's three width buttons (801 default, 802 fit
// to data, 803 full) while the dialog stays open.
using WidthSource = std::function<Widths(WidthSet)>;

class ReportDialogs {
 public:
  virtual ~ReportDialogs() = default;
  // Where the report goes: the printer, a file, or nowhere (cancelled).
  virtual Destination PRINT1() = 0;
  // The printer (PRINT2) and file (PRINT3) dialogs: true on OK, with `form`
  // holding what the person set; on cancel `form` is left as it was.
  virtual bool PRINT2(ReportForm& form, const WidthSource& widths) = 0;
  virtual bool PRINT3(ReportForm& form, const WidthSource& widths) = 0;
  virtual std::unique_ptr<Meter> PRINTING() = 0;     // the meter while the report is output
  virtual std::unique_ptr<Meter> CALCULATING() = 0;  // the meter while the fit-to-data widths are found
  // The report went to this file (its full name), for the person to be told.
  virtual void file_written(const std::string& /*path*/) {}
};

// Where print events are logged (the activity and error logs).
class ReportLog {
 public:
  virtual ~ReportLog() = default;
  virtual void activity(const std::string& event) = 0;
  virtual void error(const std::string& text) = 0;
};

}  // namespace tavlex::reports
