// The review and erasure of the two logs: ADMN_ACTY / ACTY_ERAS for the
// activity log ACTY.DB and ADMN_ERRS / ERRS_ERAS for the error log ERRS.DB,
// with dialogs "A_ACTY" and "A_ERRS", and LogRows, which reads a log's
// entries for a browse through its index, newest first, a block at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/env.h"
#include "util/ports.h"
#include "util/result.h"

namespace tavlex::admin {

enum class LogKind { Acty, Errs };

struct LogNames {
  const char* file;     // "ACTY.DB"
  const char* index;    // "ACTY.NX"
  const char* alias;    // "DACTY"
  const char* dialog;   // "A_ACTY"
  const char* help;     // "Activity Log"
  const char* confirm;  // "Erase the Activity Log?"
  const char* erased;   // "Erased Activity Log"
};
const LogNames& log_names(LogKind kind);

// Dialog "A_ACTY" / "A_ERRS" over the log open in the current work area.
// `erase` is what button 902 runs; the dialog re-reads its browse afterwards.
class LogReviewDialog {
 public:
  virtual ~LogReviewDialog() = default;
  virtual void run(LogKind kind, const std::function<void()>& erase) = 0;
};

// Opens the log shared with its index (appending one blank entry to an empty
// log; what its check repaired is shown in an information box), shows the
// review and closes every table. A log that cannot be opened
// shows nothing. Refuses a person without the administrator right.
Status ADMN_ACTY(Env& env, LogReviewDialog& dialog, util::MessageBoxes& boxes);
Status ADMN_ERRS(Env& env, LogReviewDialog& dialog, util::MessageBoxes& boxes);
Status review_log(Env& env, LogKind kind, LogReviewDialog& dialog, util::MessageBoxes& boxes);

// Asks "Erase the ... Log?" (title "Confirm"); on yes empties the log when it
// can be opened exclusively and records the erasure in that same log. The log
// is open shared again in the current work area afterwards.
// Result: Cancelled on No, InUse when another workstation held the log,
// Denied without the administrator right.
Status ACTY_ERAS(Env& env, util::MessageBoxes& boxes);
Status ERRS_ERAS(Env& env, util::MessageBoxes& boxes);
Status erase_log(Env& env, LogKind kind, util::MessageBoxes& boxes);

// Opens a log shared with its index in the current work area, after checking
// the ends of the index against the log and repairing what an interrupted
// append or erasure left out of step (lines in env.st.repairs).
bool open_log(Env& env, LogKind kind);

// One entry as the browse shows it.
struct LogEntry {
  std::string app;          // SYSTTYPE
  std::string description;  // ACTYNAME / ERRSNAME
  std::string date;         // as date text in the installation's format
  std::string time;         // converted by TWELVE
  std::string user;         // USERNAME
  std::string comments;     // COMMENTS (activity log only)
};

// The rows of a log open in the current work area with its -RecNo() index as
// the controlling order. Row 0 is the newest entry. Rows are read on demand,
// a block at a time, by going to the block's first record and skipping
// through the index; a bounded number of blocks is kept. The row count is
// fixed by reset(), so entries appended meanwhile by other workstations
// appear at the next reset(). A log's records are never deleted one by one
// (the log is only ever emptied as a whole), so row r is record top - r.
class LogRows {
 public:
  LogRows(Env& env, LogKind kind);
  void reset();
  int count() const { return static_cast<int>(top_); }
  const LogEntry& at(int row);
  // How many records were read from the table since the last reset().
  std::uint64_t reads() const { return reads_; }

  static constexpr int kBlock = 128;
  static constexpr std::size_t kMaxBlocks = 64;

 private:
  void load_block(int block);

  Env& env_;
  LogKind kind_;
  std::uint32_t top_ = 0;
  std::uint64_t reads_ = 0;
  std::unordered_map<int, std::vector<LogEntry>> blocks_;
  std::list<int> lru_;
  LogEntry empty_;
};

}  // namespace tavlex::admin
