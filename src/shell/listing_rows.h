// What the listing shows of a person, read from the person table at the moment
// of drawing: the status picture and the six column texts. Nothing is kept
// between paints; the row source only remembers which record each row is, and
// walks the controlling order again whenever it is asked to.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "store/session.h"
#include "util/state.h"

namespace tavlex::shell {

inline constexpr int kListingColumns = 6;
inline constexpr int kListingArea = 1;  // DUSER lives in work area 1

// The column headers, in column order.
const std::array<std::string, kListingColumns>& listing_headers();

struct ListingRow {
  std::string picture;                              // "GRN", "YEL" or "RED"
  std::array<std::string, kListingColumns> text;    // text[0] is always empty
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

// The listing's rows over DUSER in work area 1. Every call reads the table
// afresh and leaves the current work area and record as they were.
class ListingRows {
public:
  ListingRows(store::Session& db, const ProgramState& st) : db_(db), st_(st) {}

  // The record numbers in the controlling order, visible records only.
  std::vector<std::uint32_t> walk();
  // The row of one record; a blank row when it is gone or marked deleted.
  ListingRow read(std::uint32_t recno);

private:
  store::Session& db_;
  const ProgramState& st_;
};

}  // namespace tavlex::shell
