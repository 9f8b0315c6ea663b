// Test doubles for the report ports: rows given as plain data, scripted
// dialogs, a print job that records what it is told, a log and message boxes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "reports/printer.h"
#include "reports/report_ports.h"
#include "reports/row_source.h"
#include "support/fake_boxes.h"
#include "util/text.h"

namespace tavlex::reports::test {

// A record as the table would give it: field name to stored text (dates as
// YYYYMMDD, logicals as "T"/"F", numbers as digits).
using Row = std::map<std::string, std::string>;

// Serves rows from memory with a plain index as the cursor. Every field read goes through the row
// under the cursor at the moment of the read.
class MemoryRows final : public RowSource {
 public:
  // The deleted count only adds to record_count. For example, three rows with deleted 2 report
  // five records, while first and next visit just the three rows.
  explicit MemoryRows(std::vector<Row> rows = {}, std::uint32_t deleted = 0)
      : rows_(std::move(rows)), deleted_(deleted) {}
  // Each call builds the person afresh from the current row, so name and presence re-read the
  // whole record.
  store::Person person() const override { return store::read_person(fields()); }
  std::string name() const override { return person().name; }
  store::Presence presence() const override { return person().presence; }
  store::LogEntry log_entry(store::LogKind kind) const override { return store::read_log_entry(fields(), kind); }
  std::uint32_t record_count() override { return static_cast<std::uint32_t>(rows_.size()) + deleted_; }
  std::uint32_t position() override { return static_cast<std::uint32_t>(pos_); }
  // No range check here: a position at or past the end makes at_end true and every field read
  // empty.
  void restore(std::uint32_t p) override { pos_ = p; }
  void first() override { pos_ = 0; }
  bool at_end() override { return pos_ >= rows_.size(); }
  // Stops at the end, so extra calls keep at_end true instead of moving further.
  void next() override {
    if (pos_ < rows_.size()) ++pos_;
  }
  // Not part of RowSource. Tests use it to put the cursor on a chosen row before a report runs,
  // then check the report put it back.
  void go(std::size_t p) { pos_ = p; }

 private:
  // The returned function captures this and reads whatever row is current when it is called. It
  // must not outlive this object.
  store::StoredFields fields() const {
    return [this](std::string_view f) { return field(f); };
  }
  std::string field(std::string_view f) const {
    // Out of range or a missing field name both give an empty string.
    if (pos_ >= rows_.size()) return {};
    auto it = rows_[pos_].find(std::string(f));
    return it == rows_[pos_].end() ? std::string() : it->second;
  }
  std::vector<Row> rows_;
  std::uint32_t deleted_;
  std::size_t pos_ = 0;
};

// Every meter built on the same pair appends to one values list. It raises open while it lives and
// lowers it on destruction, so a test can check that every progress window was released.
struct RecordingMeter final : Meter {
  explicit RecordingMeter(std::vector<int>& values, int& open) : values_(values), open_(open) { ++open_; }
  ~RecordingMeter() override { --open_; }
  void set(int p) override { values_.push_back(p); }
  std::vector<int>& values_;
  int& open_;
};

class FakeDialogs final : public ReportDialogs {
 public:
  // Cancel by default, so a test that sets nothing sees the report stop at the first dialog.
  Destination destination = Destination::Cancel;
  bool confirm = true;
  // Applied to the form before the dialog returns OK.
  std::function<void(ReportForm&, const WidthSource&)> edit;
  std::vector<std::string> shown;  // "PRINT1", "PRINT2", ...
  // Copied before edit runs, so it holds the form as the report passed it in.
  ReportForm last_form;
  std::vector<int> meter_values;
  int meters_open = 0;
  std::vector<std::string> written;  // the files the person was told of

  Destination PRINT1() override {
    shown.push_back("PRINT1");
    return destination;
  }
  bool PRINT2(ReportForm& f, const WidthSource& w) override { return form("PRINT2", f, w); }
  bool PRINT3(ReportForm& f, const WidthSource& w) override { return form("PRINT3", f, w); }
  std::unique_ptr<Meter> PRINTING() override {
    shown.push_back("PRINTING");
    return std::make_unique<RecordingMeter>(meter_values, meters_open);
  }
  std::unique_ptr<Meter> CALCULATING() override {
    shown.push_back("CALCULATING");
    return std::make_unique<RecordingMeter>(meter_values, meters_open);
  }
  void file_written(const std::string& path) override { written.push_back(path); }

 private:
  // Shared by both form dialogs. It records the name and a copy, returns false untouched when
  // confirm is false, otherwise applies edit and returns true.
  bool form(const char* name, ReportForm& f, const WidthSource& w) {
    shown.push_back(name);
    last_form = f;
    if (!confirm) return false;
    if (edit) edit(f, w);
    return true;
  }
};

struct Said {
  int page;
  double row, col;
  std::string text;
  int font;
};

class FakeJob final : public PrintJob {
 public:
  int status_value = 1;
  double length = 300;
  // The bold flag of a made font picks heading over body in metrics.
  FontMetrics body{10, 4};  // pitch: 80 twentieths / 16 = 5
  FontMetrics heading{12, 5};
  std::vector<FontSpec> fonts;
  std::vector<Said> said;
  int pages_started = 0, pages_ended = 0;
  bool ended = false;

  int status() const override { return status_value; }
  // Handles start at 1 and follow creation order. The first font made is 1, the second 2.
  int make_font(const FontSpec& s) override {
    fonts.push_back(s);
    return static_cast<int>(fonts.size());
  }
  FontMetrics metrics(int font) const override {
    // A handle not returned by make_font makes at throw std::out_of_range.
    return fonts.at(static_cast<std::size_t>(font - 1)).bold ? heading : body;
  }
  double page_length() const override { return length; }
  void start_page() override { ++pages_started; }
  void end_page() override { ++pages_ended; }
  void say(double row, double col, std::string_view text, int font) override {
    // Tagged with the count of started pages, so text said before any start_page carries page 0.
    said.push_back({pages_started, row, col, std::string(text), font});
  }
  void end() override { ended = true; }
};

// Forwards to a job the test keeps, so it can be read after the report has
// released its handle.
class JobProxy final : public PrintJob {
 public:
  explicit JobProxy(FakeJob& j) : j_(j) {}
  int status() const override { return j_.status(); }
  int make_font(const FontSpec& s) override { return j_.make_font(s); }
  FontMetrics metrics(int f) const override { return j_.metrics(f); }
  double page_length() const override { return j_.page_length(); }
  void start_page() override { j_.start_page(); }
  void end_page() override { j_.end_page(); }
  void say(double r, double c, std::string_view t, int f) override { j_.say(r, c, t, f); }
  void end() override { j_.end(); }

 private:
  FakeJob& j_;
};

// Each open hands out a new proxy over the one job. Text from several opens lands in the same
// record, and opened counts the calls.
class FakePrinter final : public Printer {
 public:
  FakeJob job;
  int opened = 0;
  std::string document;
  bool landscape = false;
  std::unique_ptr<PrintJob> open(const std::string& doc, bool land) override {
    ++opened;
    document = doc;
    landscape = land;
    return std::make_unique<JobProxy>(job);
  }
};

struct FakeLog final : ReportLog {
  std::vector<std::string> activities, errors;
  void activity(const std::string& e) override { activities.push_back(e); }
  void error(const std::string& e) override { errors.push_back(e); }
};

using tavlex::test::FakeMessageBoxes;
using tavlex::test::titled;

}  // namespace tavlex::reports::test
