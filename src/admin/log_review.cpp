/*
 * Opens a log table shared with its index, shows it in a review dialog and empties it on request,
 * while LogRows feeds the dialog's browse. review_log opens the log, runs the dialog and then
 * closes every table. The erase callback closes all tables, opens the log exclusively to zap it,
 * then opens it shared again so the browse goes on over an open log. LogRows relies on reset()
 * fixing top_ and on record numbers running from 1 to top_ without gaps.
 */
#include "admin/log_review.h"

#include <algorithm>

#include "admin/rights.h"
#include "store/logs.h"
#include "store/records.h"
#include "store/repair.h"
#include "store/tables.h"
#include "util/convert.h"
#include "util/date.h"

namespace tavlex::admin {

// Any kind other than Acty gets the error log's names.
const LogNames& log_names(LogKind kind) {
  static const LogNames acty{store::kActyFile, store::kActyNxFile,        store::kActyAlias,    "A_ACTY",
                             "Activity Log",   "Erase the Activity Log?", "Erased Activity Log"};
  static const LogNames errs{store::kErrsFile, store::kErrsNxFile,     store::kErrsAlias, "A_ERRS",
                             "Error Log",      "Erase the Error Log?", "Erased Error Log"};
  return kind == LogKind::Acty ? acty : errs;
}

bool open_log(Env& env, LogKind kind) {
  const LogNames& n = log_names(kind);
  if (!env.db.use(env.st.data_file(n.file), n.alias, store::OpenMode::Shared)) return false;
  env.db.ord_list_clear();
  // Without its index the log is closed again, so a false result leaves no table open.
  if (!env.db.ord_list_add(env.st.data_file(n.index))) {
    env.db.close();
    return false;
  }
  // An append or an erasure that was interrupted is put right before the log
  // is read. A log whose index could not be put right is still shown: reading
  // through it never follows an entry out of step.
  if (Status s = store::check_and_repair(env.db, store::CheckScope::Ends, env.st.repairs); !s)
    env.st.repairs.push_back(s.error().message);
  // A failed repair still counts as opened; its message waits in repairs for tell_repairs.
  return true;
}

Status review_log(Env& env, LogKind kind, LogReviewDialog& dialog, util::MessageBoxes& boxes) {
  if (Status s = require_admin(env.st); !s) return s;
  store::Session& db = env.db;
  const bool opened = open_log(env, kind);
  // Reported before the open result is checked, so repairs show even when the log stays closed.
  store::tell_repairs(env.st, boxes);
  if (!opened) {
    db.close_all();
    return {};
  }
  // An empty log gets one blank entry so the browse has a row. The unlock runs only when the
  // append succeeded.
  if (db.lastrec() == 0 && db.append_blank()) db.unlock();  // a row for the browse to show
  db.go_top();
  dialog.run(kind, [&env, &boxes, kind] {
    const Status s = erase_log(env, kind, boxes);
    // Only a write failure gets a stop box here. No, an entry in use and a missing right end
    // silently.
    const bool failed_write = !s && s.error().code != ErrorCode::Cancelled && s.error().code != ErrorCode::InUse &&
                              s.error().code != ErrorCode::Denied;
    if (failed_write) boxes.stop("The log could not be erased completely.\n\n" + s.error().message);
    store::tell_repairs(env.st, boxes);
  });
  db.close_all();
  env.pump.process_pending_events();
  return {};
}

Status ADMN_ACTY(Env& env, LogReviewDialog& dialog, util::MessageBoxes& boxes) {
  return review_log(env, LogKind::Acty, dialog, boxes);
}
Status ADMN_ERRS(Env& env, LogReviewDialog& dialog, util::MessageBoxes& boxes) {
  return review_log(env, LogKind::Errs, dialog, boxes);
}

Status erase_log(Env& env, LogKind kind, util::MessageBoxes& boxes) {
  if (Status s = require_admin(env.st); !s) return s;
  const LogNames& n = log_names(kind);
  if (!boxes.yes_no(n.confirm, "Confirm")) return make_error(ErrorCode::Cancelled, "not erased");
  store::Session& db = env.db;
  // The review's shared copy is closed first, since the log is opened exclusively below.
  db.close_all();
  Status result;
  if (db.use(env.st.data_file(n.file), n.alias, store::OpenMode::Exclusive)) {
    db.ord_list_clear();
    Status zapped = db.ord_list_add(env.st.data_file(n.index));
    // The zap runs only once the index is attached, so log and index are emptied together.
    if (zapped) zapped = db.zap();
    db.close_all();
    // The erasure entry is written after the close, so it becomes the first entry of the emptied
    // log.
    if (zapped) {
      if (kind == LogKind::Acty)
        store::LOGACTY(env, n.erased);
      else
        store::LOGERRS(env, n.erased);
    }
    result = zapped;
  } else {
    // Held by another workstation, or not to be had at all (a read-only
    // share): said as it is, never taken for the other.
    result = db.neterr() ? make_error(ErrorCode::InUse, std::string(n.file) + " is in use by another workstation")
                         : Status(db.last_error());
    db.close_all();
  }
  // Reopened for the review that goes on; the result above is the one to report.
  (void)open_log(env, kind);
  env.pump.process_pending_events();
  return result;
}

Status ACTY_ERAS(Env& env, util::MessageBoxes& boxes) { return erase_log(env, LogKind::Acty, boxes); }
Status ERRS_ERAS(Env& env, util::MessageBoxes& boxes) { return erase_log(env, LogKind::Errs, boxes); }

// --- rows ------------------------------------------------------------------------------------

LogRows::LogRows(Env& env, LogKind kind) : env_(env), kind_(kind) { reset(); }

// With the -RecNo() order, go_top lands on the newest record, whose number is also the row count.
// Empty gives 0.
void LogRows::reset() {
  blocks_.clear();
  lru_.clear();
  reads_ = 0;
  store::Session& db = env_.db;
  db.go_top();
  top_ = db.eof() ? 0 : db.recno();
}

const LogEntry& LogRows::at(int row) {
  // A row outside 0 to count()-1 gets the blank entry.
  if (row < 0 || row >= count()) return empty_;
  const int block = row / kBlock;
  auto it = blocks_.find(block);
  if (it == blocks_.end()) {
    load_block(block);
    it = blocks_.find(block);
  } else {
    // A cache hit moves the block to the front, so eviction drops the least recently used block.
    lru_.remove(block);
    lru_.push_front(block);
  }
  const auto& rows = it->second;
  const std::size_t i = static_cast<std::size_t>(row % kBlock);
  return i < rows.size() ? rows[i] : empty_;
}

void LogRows::load_block(int block) {
  store::Session& db = env_.db;
  const bool acty = kind_ == LogKind::Acty;
  const int first = block * kBlock;
  const int last = std::min(count(), first + kBlock);
  std::vector<LogEntry> rows;
  rows.reserve(static_cast<std::size_t>(last - first));
  // Example: top_ 1000, row 300. That is block 2, rows 256 to 383, starting at record 744; each
  // skip then moves to the next lower record number.
  db.go_to(top_ - static_cast<std::uint32_t>(first));
  // Stops early at the end of the table, and at() gives the blank entry for rows not read.
  for (int r = first; r < last && !db.eof(); ++r) {
    store::LogEntry stored = store::read_log_entry(db, acty ? store::LogKind::Activity : store::LogKind::Error);
    LogEntry e;
    e.app = std::move(stored.program);
    e.description = std::move(stored.text);
    e.date = util::date_to_text(stored.date, env_.st.date_format);
    e.time = util::TWELVE(stored.time, env_.st.settings.MSYSTTIME);
    e.user = std::move(stored.user);
    if (acty) e.comments = std::move(stored.comments);
    rows.push_back(std::move(e));
    ++reads_;
    db.skip(1);  // the next older entry, through the index
  }
  blocks_[block] = std::move(rows);
  lru_.push_front(block);
  // At most 64 blocks of 128 rows, 8192 entries, stay cached.
  while (lru_.size() > kMaxBlocks) {
    blocks_.erase(lru_.back());
    lru_.pop_back();
  }
}

}  // namespace tavlex::admin
