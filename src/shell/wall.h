// The wall display: the board shown full-screen on a screen at the reception
// or in a corridor. It signs nobody on and writes nothing: it reads the
// settings and the person table and never runs the start-up checks that may
// put a table right, so no byte of the data directory changes while it runs.
//
// The people are shown in the name order, as many to a page as the screen
// holds; the pages turn every kWallPageMs. The rows are read again through
// the listing's change detection at most every kWallLiveMs, so a change made
// on any workstation shows within that time and a check with nothing changed
// costs the table's change token (two reads).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "identity/data_dir.h"
#include "shell/listing_rows.h"
#include "store/env.h"
#include "util/ports.h"
#include "util/result.h"

namespace tavlex::shell {

inline constexpr std::int64_t kWallPageMs = 10'000;
inline constexpr std::int64_t kWallLiveMs = 2'000;

// The data directory of `tavlex --wall [DATADIR]`: DATADIR (trimmed), else
// the configured "DataPath"; NotFound, saying what to do, when there is
// neither (the wall never asks: nobody sits at it).
Result<std::string> wall_data_dir(const std::vector<std::string>& args, const identity::DataDirPlaces& places);

struct WallCounts {
  int in = 0, out = 0, unavailable = 0;
  friend bool operator==(const WallCounts&, const WallCounts&) = default;
};
// "In 5   Out 3   Unavailable 1".
std::string counts_text(const WallCounts& counts);
// "page 2 of 3" (1-based page); empty when everything fits on one page.
std::string page_text(int page, int pages);
// How many pages `rows` take at `per_page` a page: at least one.
int page_count(std::size_t rows, int per_page);

// How the screen is divided: one line of the header, one of the column
// headings, the people's lines and one line for the page, all of one height
// taken from the screen's height so that the type is large from afar.
struct WallLayout {
  int line_px = 0;        // the height of a line
  int font_px = 0;        // the type's pixel size
  int rows_per_page = 0;  // people's lines on a page
};
WallLayout wall_layout(int width, int height);

// One person's line: the status picture ("GRN", "YEL", "RED"), the name, the
// due-back text (empty while in), the comment, and whether they are overdue.
struct WallLine {
  std::string picture, name, due_back, comment;
  bool overdue = false;
};

class Wall {
 public:
  explicit Wall(Env& env) : env_(env), rows_(env.db, env.st, env.clock) {}
  ~Wall();
  Wall(const Wall&) = delete;
  Wall& operator=(const Wall&) = delete;

  // Reads the settings from SYST.DB (a stop box when it cannot be read, as
  // at the board's start) and opens USER.DB shared in work area 1 with its
  // name order, without the check that repairs an index; reads the rows.
  Status open(util::MessageBoxes& boxes);
  void close();

  // Called about every second: reads the rows again when the person table
  // changed (at most every kWallLiveMs) and turns the page every kWallPageMs.
  // True when what the wall shows changed.
  bool tick();
  // As tick(), reading the rows again whatever the time since the last check.
  bool check_now();

  // The number of people's lines a page holds (at least 1); the page shown
  // stays within the pages.
  void set_rows_per_page(int n);
  int rows_per_page() const { return per_page_; }
  int page() const { return page_; }  // 1-based
  int pages() const { return page_count(rows_.size(), per_page_); }
  std::vector<WallLine> page_lines() const;
  WallCounts counts() const;

  // The installation's name (trimmed) and the date and time of the moment
  // in the installation's formats ("06/05/95  09:05 AM").
  std::string title() const;
  std::string time_text() const;

  const ListingRows& rows() const { return rows_; }

 private:
  bool check(ListingRows::Check how);

  Env& env_;
  ListingRows rows_;
  int per_page_ = 1;
  int page_ = 1;
  std::optional<std::int64_t> live_ms_, turned_ms_;
};

}  // namespace tavlex::shell
