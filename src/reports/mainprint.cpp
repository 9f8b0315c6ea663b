// MAINPRINT and its steps: the destination, the two dialogs, the printer and
// text-file writers, and the fit-to-data widths.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "reports/report.h"
#include "util/convert.h"
#include "util/text.h"

namespace tavlex::reports {

namespace {

// Document name handed to the printer when a job is opened.
constexpr const char* kDocumentName = "TAVLEX.DOC";
// Every line the text file gets ends with CR LF, the form-feed line included; the file is opened
// in binary mode so these bytes are written unchanged.
constexpr const char* kEol = "\r\n";
// Header lines count too: with all four heading options on, the six header lines plus 53 records
// reach 59 lines, and the form feed follows.
constexpr int kLinesPerPage = 58;  // a form feed follows once a page holds more lines

// Remembers the row source's record and goes back to it when it leaves scope,
// whichever way the walk ends.
class KeepPosition {
 public:
  explicit KeepPosition(RowSource& rows) : rows_(rows), pos_(rows.position()) {}
  ~KeepPosition() { rows_.restore(pos_); }
  // Copying is deleted so that exactly one object restores the position, once.
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  RowSource& rows_;
  std::uint32_t pos_;
};

// Counts one record: meter to the whole part of count * 100 / record count,
// then pending events run.
void tick(ReportEnv& env, Meter& meter, std::uint32_t count, std::uint32_t total) {
  // The product is taken in 64 bits so count * 100 cannot overflow, and it is clamped to 100 in
  // case more records are walked than record_count reported. An empty table shows 100. Example:
  // record 3 of 8 gives 300 / 8 = 37.
  const std::uint64_t pct = total == 0 ? 100 : std::uint64_t{count} * 100 / total;
  meter.set(static_cast<int>(std::min<std::uint64_t>(pct, 100)));
  // Pending events are processed once per record, so they keep running during a long walk.
  env.pump.process_pending_events();
}

// Builds the text file's column header line. Each of the first four headers is padded to its width
// plus one, matching the blank that separates values in a row; the last is padded to its width
// only. A header longer than its target is not cut and pushes the later headers right. Example:
// "Name" with width 30 gets 27 blanks, ending at character 31.
std::string column_header_line(Kind kind, const Widths& w) {
  const KindDef& def = kind_def(kind);
  std::string line;
  for (std::size_t k = 0; k < 5; ++k) {
    const std::string header = def.columns[k].header;
    const std::size_t target = static_cast<std::size_t>(std::max(0, k < 4 ? w[k] + 1 : w[k]));
    line += header;
    if (header.size() < target) line.append(target - header.size(), ' ');
  }
  return line;
}

// True for the empty string as well as for a string of blanks.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Copies the report and the current print options into the dialog's form; the headers always come
// from the kind's definition.
ReportForm form_of(const ReportEnv& env, const Report& report) {
  ReportForm f;
  f.heading1 = report.heading1;
  f.heading2 = report.heading2;
  f.file_name = report.file_name;
  f.options = env.st.print_options;
  for (std::size_t k = 0; k < 5; ++k) f.headers[k] = kind_def(report.kind).columns[k].header;
  f.widths = report.NWID;
  return f;
}

// The options go back into ProgramState, so they outlast this report, while widths, headings and
// file name live only in this Report.
void take_form(ReportEnv& env, Report& report, const ReportForm& f) {
  report.heading1 = f.heading1;
  report.heading2 = f.heading2;
  report.file_name = f.file_name;
  report.NWID = f.widths;
  env.st.print_options = f.options;
}

WidthSource width_source(ReportEnv& env, Kind kind) {
  // The lambda holds env by reference and must not outlive it. Each Fit request runs MAX_CALC
  // again, walking every record.
  return [&env, kind](WidthSet set) {
    switch (set) {
      case WidthSet::Default:
        return default_widths(kind);
      case WidthSet::Full:
        return full_widths(kind);
      case WidthSet::Fit:
        return MAX_CALC(env, kind);
    }
    // Reached only for a WidthSet value outside the three named cases.
    return default_widths(kind);
  };
}

// The output file; every failed write is remembered.
class TextFile {
 public:
  // errno is read straight after a failed open so that error() can name the cause.
  explicit TextFile(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
    if (!f_) err_ = errno;
  }
  ~TextFile() {
    if (f_) std::fclose(f_);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool opened() const { return f_ != nullptr; }
  // A line of the report: a control character from a table shows as "?".
  void line(const std::string& raw) { put(util::printable(raw)); }
  // The line that ends a page.
  void form_feed() { put("\f"); }
  // Closes the file; false when anything failed on the way.
  bool close() {
    // A close failure is recorded only when no earlier error exists, keeping the first one, and
    // EIO stands in when errno is 0. f_ is cleared so the destructor does not close the file a
    // second time.
    if (f_ && std::fclose(f_) != 0 && !err_) err_ = errno ? errno : EIO;
    f_ = nullptr;
    return err_ == 0;
  }
  int error() const { return err_; }

 private:
  void put(const std::string& text) {
    // After the first failure every further write is skipped, so error() reports what went wrong
    // first.
    if (!f_ || err_) return;
    if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fputs(kEol, f_) == EOF)
      err_ = errno ? errno : EIO;
  }

  std::FILE* f_;
  int err_ = 0;
};

// The file's full name, as the person is told it.
std::string full_name(const std::string& path) {
  // An empty path stays empty. If absolute() fails, the path is shown as given; otherwise "." and
  // ".." parts are resolved lexically.
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

// Logs only for kinds marked logged, then shows the stop box. The returned message is either "no
// file name was given" or "cannot write <full path>: <reason>". An error number of 0 is reported
// as EIO.
Status file_failed(ReportEnv& env, const Report& report, const std::string& path, int err) {
  const KindDef& def = kind_def(report.kind);
  if (def.logged) env.log.error(std::string("Print File Creation Error ") + def.title);
  const std::string why =
      path.empty() ? std::string("no file name was given") : full_name(path) + ": " + std::strerror(err ? err : EIO);
  env.boxes.stop("Print File Creation Error!\n\n" + why);
  return make_error(ErrorCode::Io, path.empty() ? why : "cannot write " + why);
}

}  // namespace

std::string date_time_line(ReportEnv& env) { return date_time_line(env.clock.now(), env.st); }

// The date is written in the configured date format, then " @ ", then the h:m:s time passed
// through TWELVE with the MSYSTTIME setting.
std::string date_time_line(const util::LocalTime& now, const ProgramState& st) {
  return util::date_to_text(now.date, st.date_format) + " @ " +
         util::TWELVE(util::format_hms(now.hour, now.minute, now.second), st.settings.MSYSTTIME);
}

void MAINPRINT(ReportEnv& env, Kind kind) {
  // Each call starts from the kind's default widths, headings and file name; only the print
  // options in ProgramState carry over between calls.
  Report report = new_report(env.st, kind);
  MAINPRINT1(env, report);
}

void MAINPRINT1(ReportEnv& env, Report& report) {
  // Cancel returns with nothing printed or written.
  switch (env.dialogs.PRINT1()) {
    case Destination::Printer:
      MAINPRINT2(env, report);
      break;
    case Destination::File:
      MAINPRINT3(env, report);
      break;
    case Destination::Cancel:
      break;
  }
}

void MAINPRINT2(ReportEnv& env, Report& report) {
  ReportForm form = form_of(env, report);
  // When the dialog is not confirmed, the form's edits are dropped and the report is left
  // unchanged.
  if (!env.dialogs.PRINT2(form, width_source(env, report.kind))) return;
  take_form(env, report, form);

  const KindDef& def = kind_def(report.kind);
  // The landscape flag is read after take_form, so it is the one just chosen in the dialog.
  std::unique_ptr<PrintJob> job = env.printer.open(kDocumentName, env.st.print_options.landscape);
  env.pump.process_pending_events();
  // A null job or a job with status 0 takes the error path. Even then, an opened job is ended. The
  // activity is logged only when delivered() confirms the output arrived.
  if (job && job->status() > 0) {
    MAINPRINTP(env, report, *job);
    job->end();
    if (def.logged && job->delivered()) env.log.activity(std::string("Printed ") + def.title);
  } else {
    if (def.logged) env.log.error("Printer Setup Error");
    env.boxes.stop("Printer Setup Error!");
    if (job) job->end();
  }
}

void MAINPRINT3(ReportEnv& env, Report& report) {
  ReportForm form = form_of(env, report);
  if (!env.dialogs.PRINT3(form, width_source(env, report.kind))) return;
  take_form(env, report, form);
  (void)MAINPRINTF(env, report);  // its failure was said in a stop box and logged
}

void MAINPRINTP(ReportEnv& env, const Report& report, PrintJob& job) {
  const int body = job.make_font({"ARIAL", 8, false});
  const int heading = job.make_font({"ARIAL", 9, true});
  const KindDef& def = kind_def(report.kind);
  const PrintOptions& opt = env.st.print_options;
  std::unique_ptr<Meter> meter = env.dialogs.PRINTING();

  // The first page is started before the walk. With no records, this single page is ended empty,
  // with no headings.
  job.start_page();
  {
    // The inner block makes the record position come back before the last page ends and the meter
    // closes.
    KeepPosition keep(env.rows);
    const std::uint32_t total = env.rows.record_count();
    env.rows.first();
    int page = 1;
    bool new_page = true;
    double row = kFirstRow;
    const PageLayout lay = page_layout(job.metrics(body), report.NWID);
    const double heading_h = job.metrics(heading).line_height;
    const double page_length = job.page_length();
    std::uint32_t count = 0;

    while (!env.rows.at_end()) {
      tick(env, *meter, ++count, total);
      // Headings are drawn lazily, with a page's first record. Together with the at_end test
      // below, this means no page is ever started without at least one row.
      if (new_page) {
        double y = kHeaderTop;
        auto heading_line = [&](const std::string& text) {
          job.say(y, kLeft, text, heading);
          y += heading_h;
        };
        // Printed headings are trimmed. Each line is drawn only when it is non-blank and its
        // option is on, stacked down from kHeaderTop by the heading font's line height.
        if (!blank(report.heading1) && opt.heading1) heading_line(util::trim(report.heading1));
        if (!blank(report.heading2) && opt.heading2) heading_line(util::trim(report.heading2));
        if (opt.date_line) heading_line(date_time_line(env));
        if (opt.page_line) heading_line("Page " + std::to_string(page));
        for (std::size_t k = 0; k < 5; ++k) job.say(lay.header_row, lay.x[k], util::upper(def.columns[k].header), body);
        new_page = false;
      }
      const Values v = column_values(report.kind, env.rows, env.st);
      // Values are cut to their width but not padded, because each column is placed at its own x.
      for (std::size_t k = 0; k < 5; ++k) job.say(row, lay.x[k], cut(v[k], report.NWID[k]), body);
      env.rows.next();
      row += lay.h;
      // Breaks when the next row would not fit, and only when records remain. Example, PdfJob
      // portrait: h is 9.2 and page_length 769.89, so a break comes once row reaches 760.69, which
      // happens after 75 rows (74 + 75 × 9.2 = 764).
      if (row >= page_length - lay.h && !env.rows.at_end()) {
        new_page = true;
        job.end_page();
        job.start_page();
        row = kFirstRow;
        ++page;
      }
    }
  }
  job.end_page();
  // Resetting the pointer destroys the meter.
  meter.reset();
}

Status MAINPRINTF(ReportEnv& env, const Report& report) {
  const KindDef& def = kind_def(report.kind);
  const PrintOptions& opt = env.st.print_options;
  std::unique_ptr<Meter> meter = env.dialogs.PRINTING();
  // Leading and trailing blanks of the name are dropped; new_report pads it to 64 characters.
  const std::string path = util::trim(report.file_name);
  {
    // Restores the position even on the early error returns inside this block.
    KeepPosition keep(env.rows);
    const std::uint32_t total = env.rows.record_count();
    env.rows.first();
    int page = 1;
    bool new_page = true;
    int lines = 0;

    // The open is tried even for an empty name. An empty name still fails below, with ENOENT when
    // fopen set no error.
    TextFile out(path);
    if (path.empty() || !out.opened()) return file_failed(env, report, path, out.error() ? out.error() : ENOENT);

    // With no records the file is left empty and the call still succeeds.
    std::uint32_t count = 0;
    while (!env.rows.at_end()) {
      tick(env, *meter, ++count, total);
      if (new_page) {
        auto header_line = [&](const std::string& text) {
          out.line(text);
          ++lines;
        };
        // Unlike the printout, file headings keep their padding to 40 characters. A blank line and
        // the column header line always follow them.
        if (!blank(report.heading1) && opt.heading1) header_line(report.heading1);
        if (!blank(report.heading2) && opt.heading2) header_line(report.heading2);
        if (opt.date_line) header_line(date_time_line(env));
        if (opt.page_line) header_line("Page " + std::to_string(page));
        header_line("");
        header_line(column_header_line(report.kind, report.NWID));
        new_page = false;
      }
      const Values v = column_values(report.kind, env.rows, env.st);
      // Each value in its column's width, so that the columns stand under
      // their headers whatever the value's length ("No", an empty time).
      std::string line;
      // The first four values are padded to their width and followed by one blank. The last is
      // only cut, so lines carry no trailing blanks. Example: "No" in the width-4 Admn column
      // becomes "No  ".
      for (std::size_t k = 0; k < 5; ++k) {
        if (k) line += ' ';
        line += k < 4 ? fill(v[k], report.NWID[k]) : cut(v[k], report.NWID[k]);
      }
      out.line(line);
      ++lines;
      env.rows.next();
      // Only with page breaks on. The form feed gets its own CR LF line, lines restarts at 0, and
      // the next record repeats the headings.
      if (opt.page_breaks && lines > kLinesPerPage && !env.rows.at_end()) {
        out.form_feed();
        lines = 0;
        ++page;
        new_page = true;
      }
    }
    // Closing flushes buffered data, so a write failure may show up only here.
    if (!out.close()) return file_failed(env, report, path, out.error());
  }
  // Logged and announced only after a successful close; the person is shown the absolute path.
  if (def.logged) env.log.activity(std::string("Printed to File ") + def.title);
  env.dialogs.file_written(full_name(path));
  env.pump.process_pending_events();
  return Status::success();
}

// Each column's width becomes the longest trimmed value in characters over all records, but never
// less than its header's length. An empty table gives the header lengths. Example: TVLX names of
// at most 12 characters give a Name width of 12.
Widths MAX_CALC(ReportEnv& env, Kind kind) {
  KeepPosition keep(env.rows);
  std::unique_ptr<Meter> meter = env.dialogs.CALCULATING();
  Widths w{};
  const std::uint32_t total = env.rows.record_count();
  env.rows.first();
  std::uint32_t count = 0;
  while (!env.rows.at_end()) {
    tick(env, *meter, ++count, total);
    const Values v = fit_values(kind, env.rows, env.st);
    for (std::size_t k = 0; k < 5; ++k) w[k] = std::max(w[k], static_cast<int>(util::char_count(util::trim(v[k]))));
    env.rows.next();
  }
  for (std::size_t k = 0; k < 5; ++k)
    w[k] = std::max(w[k], static_cast<int>(std::strlen(kind_def(kind).columns[k].header)));
  return w;
}

}  // namespace tavlex::reports
