/*
 * Builds the evacuation roll-call. read_roll_call collects every person with status "I" from the
 * table in work area 1 and sorts them by upper-cased name. find_last_changes then scans the
 * activity log backward to fill in each person's last check-in time. roll_call_lines and
 * print_roll_call render the same RollCall as text lines or on a print job. ROLLCALL and
 * roll_call_to_file read, output and log the result in one call each.
 */
#include "reports/roll_call.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "reports/report.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/convert.h"
#include "util/text.h"

namespace tavlex::reports {

namespace {

constexpr int kLogArea = 8;                    // where the activity log is read
constexpr std::size_t kDescriptionWidth = 50;  // ACTYNAME
constexpr int kNameWidth = 30;                 // the name column, at least
constexpr const char* kEol = "\r\n";

// What an activity entry says of a person's status, as the board writes it:
// the text and the trimmed name, cut to the description's width.
std::string entry_text(const char* event, const std::string& name) {
  // The text is padded to 50 and then right-trimmed, so a long name is cut exactly as the stored
  // description is. For example, "Checked In " (11 characters) keeps only the first 39 characters
  // of a 45-character name.
  return util::rtrim(util::padr(std::string(event) + name, kDescriptionWidth));
}

// The last change of each person, newest entries first, until every person
// is settled: an entry checking them in gives its time, one checking them
// out (their status was changed some other way since) settles it unknown.
void find_last_changes(Env& env, std::vector<RollCallEntry>& entries) {
  store::Session& db = env.db;
  store::InArea area(db, kLogArea);
  // If the log cannot be opened, every person keeps an empty since.
  if (!db.use(env.st.data_file(store::kActyFile), "ROLLACTY", store::OpenMode::Shared)) return;
  // Keys are the exact entry texts, so each log record costs one lookup, and all three event texts
  // map to the same person index. With two equal trimmed names, emplace keeps the first index, so
  // the entries are credited to the first of them.
  std::unordered_map<std::string, std::size_t> open;  // entry text -> person
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (const char* event : {"Checked In ", "Auto Checked In ", "Checked Out "})
      open.emplace(entry_text(event, entries[i].name), i);
  }
  std::vector<bool> settled(entries.size(), false);
  // Counts persons not yet settled; the scan stops as soon as it reaches zero.
  std::size_t left = entries.size();
  const std::uint32_t last = db.lastrec();
  // Walks record numbers downward from the last one, at most kRollCallLogReach of them. With
  // lastrec 250 it visits 250, 249, ... 1, and with an empty log it does nothing.
  for (std::uint32_t n = 0; n < last && n < kRollCallLogReach && left > 0; ++n) {
    db.go_to(last - n);
    // Deleted records are skipped but still count toward the reach.
    if (db.is_deleted()) continue;
    const store::LogEntry e = store::read_log_entry(db, store::LogKind::Activity);
    const auto it = open.find(util::rtrim(e.text));
    // Only a person's newest matching entry counts; older ones are ignored once the person is
    // settled.
    if (it == open.end() || settled[it->second]) continue;
    settled[it->second] = true;
    --left;
    // When the newest entry is a check-out, the person is in again through a change the log does
    // not name, so since stays empty.
    if (it->first.rfind("Checked Out ", 0) == 0) continue;
    entries[it->second].since =
        util::date_to_text(e.date, env.st.date_format) + " @ " + util::TWELVE(e.time, env.st.settings.MSYSTTIME);
  }
  db.close();
}

// Pads only; a string already at or over the width is returned whole, never cut.
std::string padded(const std::string& s, std::size_t width) { return s.size() < width ? util::padr(s, width) : s; }

std::size_t name_width(const RollCall& rc) {
  std::size_t w = kNameWidth;
  // The name column is at least 30 wide and grows to the longest name.
  for (const RollCallEntry& e : rc.entries) w = std::max(w, e.name.size());
  return w;
}

}  // namespace

std::string RollCall::count_line() const { return "Persons in: " + std::to_string(entries.size()); }

Result<RollCall> read_roll_call(Env& env) {
  RollCall rc;
  rc.installation = util::trim(env.st.settings.MSYSTNAME);
  rc.date_line = date_time_line(env.clock.now(), env.st);
  store::Session& db = env.db;
  {
    store::InArea area(db, store::kUserArea);
    // USER.DB must already be open in area 1; this function does not open it.
    if (!db.used()) return make_error(ErrorCode::Io, std::string("File Access Error: ") + store::kUserFile);
    store::Session::OrderRows rows;
    if (Status s = db.read_order(rows); !s) return s.error();
    const store::PersonRows layout(db);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const store::PersonRows::Row r = layout.row(rows.record(i));
      // Status is compared trimmed, so "I" followed by padding still counts as in.
      if (util::trim(r.status()) == "I") rc.entries.push_back({util::trim(r.name()), ""});
    }
  }
  // The sort is case-insensitive and makes the table's order irrelevant. It must come before
  // find_last_changes, whose indices refer to this sorted order.
  std::sort(rc.entries.begin(), rc.entries.end(),
            [](const RollCallEntry& a, const RollCallEntry& b) { return util::upper(a.name) < util::upper(b.name); });
  find_last_changes(env, rc.entries);
  return rc;
}

std::vector<std::string> roll_call_lines(const RollCall& rc) {
  const std::size_t w = name_width(rc);
  // "Name" is padded to w + 1 so the Last Change column lines up. With w = 30 it starts at column
  // 31.
  std::vector<std::string> lines = {rc.installation, kRollCallTitle, rc.date_line, "",
                                    padded("Name", w + 1) + "Last Change"};
  // Right-trimming drops the padding when since is empty.
  for (const RollCallEntry& e : rc.entries) lines.push_back(util::rtrim(padded(e.name, w + 1) + e.since));
  lines.push_back("");
  lines.push_back(rc.count_line());
  return lines;
}

void print_roll_call(const RollCall& rc, PrintJob& job) {
  const int body = job.make_font({"ARIAL", 10, false});
  const int heading = job.make_font({"ARIAL", 12, true});
  // 19 characters fits a since such as "06/05/95 @ 09:03 AM".
  Widths widths{static_cast<int>(name_width(rc)), 19, 0, 0, 0};
  const PageLayout lay = page_layout(job.metrics(body), widths);
  const double heading_h = job.metrics(heading).line_height;
  const double page_length = job.page_length();
  int page = 0;
  // Starting at page_length forces the first line to open page 1, so a page is always open by the
  // final end_page.
  double row = page_length;  // a page starts with the first line
  auto line = [&](const std::string& name, const std::string& since) {
    // A new page starts when one more line of height lay.h would no longer fit above page_length.
    if (row >= page_length - lay.h) {
      if (page > 0) job.end_page();
      job.start_page();
      ++page;
      double y = kHeaderTop;
      for (const std::string& text :
           {rc.installation, std::string(kRollCallTitle), rc.date_line, "Page " + std::to_string(page)}) {
        job.say(y, kLeft, text, heading);
        y += heading_h;
      }
      job.say(lay.header_row, lay.x[0], "NAME", body);
      job.say(lay.header_row, lay.x[1], "LAST CHANGE", body);
      row = kFirstRow;
    }
    job.say(row, lay.x[0], name, body);
    if (!since.empty()) job.say(row, lay.x[1], since, body);
    row += lay.h;
  };
  for (const RollCallEntry& e : rc.entries) line(e.name, e.since);
  // The blank line and the count go through the same break test, so the count can land alone on a
  // new page, under its headings.
  line("", "");
  line(rc.count_line(), "");
  job.end_page();
}

void ROLLCALL(Env& env, Printer& printer, ReportLog& log, util::MessageBoxes& boxes) {
  Result<RollCall> rc = read_roll_call(env);
  if (!rc) {
    log.error(rc.error().message);
    boxes.stop(rc.error().message);
    return;
  }
  std::unique_ptr<PrintJob> job = printer.open("TAVLEX.DOC", false);
  env.pump.process_pending_events();
  // The same usability test as report_to_printer: a null job or a non-positive status is a setup
  // error.
  if (job && job->status() > 0) {
    print_roll_call(*rc, *job);
    job->end();
    if (job->delivered()) log.activity(std::string("Printed ") + kRollCallTitle);
  } else {
    log.error("Printer Setup Error");
    boxes.stop("Printer Setup Error!");
    if (job) job->end();
  }
}

Status roll_call_to_file(Env& env, const std::string& path, ReportLog& log) {
  Result<RollCall> rc = read_roll_call(env);
  if (!rc) return rc.error();
  std::string text;
  // Every line, the last included, ends in CR LF.
  for (const std::string& l : roll_call_lines(*rc)) text += l + kEol;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // errno is taken before fclose can change it; if it is 0, EIO is reported instead.
  const int err = errno;
  // A failing close also counts, since buffered data is written at close.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) {
    log.error(std::string("Print File Creation Error ") + kRollCallTitle);
    return make_error(ErrorCode::Io, "cannot write " + path + ": " + std::strerror(err ? err : EIO));
  }
  // Logged only after the whole text was written and closed without error.
  log.activity(std::string("Printed to File ") + kRollCallTitle);
  return Status::success();
}

}  // namespace tavlex::reports
