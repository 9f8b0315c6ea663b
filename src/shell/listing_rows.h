// What the listing shows of a person: the status picture and the six column
// texts, and the listing's rows over DUSER.
//
// The rows are a copy of every visible record of DUSER in its controlling
// order, read at one moment (Session::read_order) and kept with the table's
// change token of that moment. Drawing decodes rows from the copy and reads
// no file; the copy is read again only when the token or the controlling
// order differs. On a file server every file-system call is a round trip, so
// checking the token (two reads) is what a repaint with nothing changed may
// cost at most, and a paint checks it at most every half second.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"
#include "store/session.h"
#include "store/tables.h"
#include "util/clock.h"
#include "util/state.h"

namespace tavlex::shell {

inline constexpr int kListingColumns = 6;
inline constexpr int kListingArea = store::kUserArea;  // DUSER lives in work area 1

// The column headers, in column order.
const std::array<std::string, kListingColumns>& listing_headers();
// The column widths of a new person (MUSERCOL1 to MUSERCOL6), in pixels.
inline constexpr std::array<int, kListingColumns> kDefaultColumnWidths = {20, 140, 120, 120, 170, 170};

struct ListingRow {
  std::string picture;                            // "GRN", "YEL" or "RED"
  std::array<std::string, kListingColumns> text;  // text[0] is always empty
  // What the overdue marking needs: the status and the due-back as stored.
  std::string status;
  util::Date back;
  int back_slot = 0;
};

// "GRN" for "I", "YEL" for "U", "RED" for anything else.
std::string status_picture(const std::string& status);

// The "Checked Out When" / "Due Back When" text: the slot text, two blanks,
// the first five characters of the date in the installation's format, one
// blank and the weekday cut to three letters. A slot outside 1 to 288 gives
// eight blanks for the time; an empty date gives blanks for date and weekday.
std::string when_text(const util::Date& date, int slot, const ProgramState& st);

// The current record of the current work area as the listing shows it.
ListingRow read_row(const store::Session& db, const ProgramState& st);
// A record given as its bytes (Session::read_order) as the listing shows it.
ListingRow read_row(const store::PersonRows::Row& record, const ProgramState& st);

class ListingRows {
 public:
  // How often a throttled check looks at the table at most.
  static constexpr std::int64_t kCheckIntervalMs = 500;
  enum class Check {
    Throttled,  // at most every kCheckIntervalMs (the paints)
    Now,        // whatever the time (re-stabilising, the live check)
  };

  ListingRows(store::Session& db, const ProgramState& st, util::Clock& clock) : db_(db), st_(st), clock_(clock) {}

  // Reads the rows again when DUSER changed since they were read (its change
  // token or its controlling order), when none were read yet, or after
  // forget(). True when they were read again. Leaves the current work area
  // and every record pointer as they were.
  bool refresh(Check check);
  // The next refresh reads the rows whatever the table says (a table opened
  // anew).
  void forget();

  std::size_t size() const { return rows_.size(); }
  std::uint32_t recno(std::size_t i) const { return i < rows_.size() ? rows_.recnos[i] : 0; }
  const std::vector<std::uint32_t>& recnos() const { return rows_.recnos; }
  // Row i (0-based, in the order) as the listing shows it, from the copy; a
  // blank row past the end.
  ListingRow row(std::size_t i) const;
  // Whether the person of row i is overdue now (see shell/overdue.h).
  bool overdue(std::size_t i) const;
  // The time-slot of the moment, as a count from 1970: the overdue marking
  // can change only when it does.
  std::int64_t slot_now() const;

  // Counts the reads: a view that remembers it can tell that rows came anew.
  std::uint64_t generation() const { return generation_; }
  // How many times the rows were read (read_order calls), for the benchmarks.
  std::uint64_t reads() const { return reads_; }

  // What the reads of the person table (the listing's and the full update's)
  // met of index entries out of step with their records, one line each.
  // collect_trouble() takes the engine's report after such a read.
  void collect_trouble();
  const std::vector<std::string>& trouble() const { return trouble_; }
  void clear_trouble() { trouble_.clear(); }

 private:
  bool read();
  Status read_order(store::Session::OrderRows& out);

  store::Session& db_;
  const ProgramState& st_;
  util::Clock& clock_;
  store::Session::OrderRows rows_;
  std::optional<store::PersonRows> layout_;           // the fields' places in rows_
  std::optional<store::Session::ChangeToken> token_;  // none: read at the next refresh
  int order_ = -1;
  std::optional<std::int64_t> checked_ms_;
  std::uint64_t generation_ = 0;
  std::uint64_t reads_ = 0;
  std::vector<std::string> trouble_;
};

}  // namespace tavlex::shell
