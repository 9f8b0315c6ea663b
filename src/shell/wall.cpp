/*
 * Builds the read-only wall display from the settings and the person table. open() reads the
 * settings, opens the table as a reader and reads the rows once. tick() then reads the rows again
 * after kWallLiveMs and moves to the next page after kWallPageMs, wrapping back to the first page.
 * page_lines() cuts the current page out of rows_ with page_ and per_page_, and counts() sorts
 * every row by its status picture. check() is the one place that refreshes the rows, and it keeps
 * page_ inside the page count.
 */
#include "shell/wall.h"

#include <algorithm>
#include <cstdio>

#include "shell/overdue.h"
#include "store/people.h"
#include "store/settings.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::shell {

Result<std::string> wall_data_dir(const std::vector<std::string>& args, const identity::DataDirPlaces& places) {
  // A first argument that is blank after trimming counts as absent, so {"  "} falls back to the
  // configured DataPath just as an empty list does.
  std::string dir = args.empty() ? std::string() : util::trim(args.front());
  if (dir.empty()) dir = identity::configured_data_path(places);
  if (dir.empty())
    return make_error(ErrorCode::NotFound,
                      "no data directory: give DATADIR, or \"DataPath\" in section [TAVLEX] of KESTRIN.INI");
  return dir;
}

std::string counts_text(const WallCounts& counts) {
  return "In " + std::to_string(counts.in) + "   Out " + std::to_string(counts.out) + "   Unavailable " +
         std::to_string(counts.unavailable);
}

std::string page_text(int page, int pages) {
  if (pages <= 1) return {};
  return "page " + std::to_string(page) + " of " + std::to_string(pages);
}

int page_count(std::size_t rows, int per_page) {
  // Ceiling division with per_page raised to at least 1: 10 rows at 4 a page gives (10+3)/4 = 3.
  // Zero rows gives 0, which is raised to 1 so that page 1 always exists.
  const auto per = static_cast<std::size_t>(std::max(per_page, 1));
  return std::max(1, static_cast<int>((rows + per - 1) / per));
}

WallLayout wall_layout(int /*width*/, int height) {
  // Sixteen lines to a screen's height, never smaller than a line that is
  // still readable across a corridor.
  constexpr int kLinesPerScreen = 16, kMinLinePx = 24, kOtherLines = 3;
  WallLayout l;
  // For example, a height of 1080 gives line_px max(24, 67) = 67, font_px 46, and rows_per_page
  // 1080/67 - 3 = 13. A height of 300 gives 18, which is raised to 24, and 9 rows a page.
  l.line_px = std::max(kMinLinePx, height / kLinesPerScreen);
  l.font_px = l.line_px * 7 / 10;
  l.rows_per_page = std::max(1, height / l.line_px - kOtherLines);
  return l;
}

Wall::~Wall() { close(); }

Status Wall::open(util::MessageBoxes& boxes) {
  // Closing first lets open() be called again on a wall that is already open.
  close();
  env_.db.set_deleted(true);
  if (auto s = store::SYS_CHEK(env_, boxes); !s) return s;
  store::SYS_INIT(env_.st);
  env_.db.select(kListingArea);
  // Opened as a reader: the check that would repair what an interrupted
  // change left is the board's, not the wall's, which writes nothing.
  if (auto s = store::open_people(env_, false); !s) return s;
  rows_.forget();
  live_ms_.reset();
  // Setting turned_ms_ to now makes the first page stay up for a full kWallPageMs.
  turned_ms_ = env_.clock.monotonic_ms();
  page_ = 1;
  check(ListingRows::Check::Now);
  return {};
}

void Wall::close() {
  env_.db.select(kListingArea);
  env_.db.close();
}

bool Wall::check(ListingRows::Check how) {
  live_ms_ = env_.clock.monotonic_ms();
  const bool changed = rows_.refresh(how);
  // The row count can shrink on a refresh. If page 3 of 3 becomes 2 pages, the wall shows page 2.
  page_ = std::min(page_, pages());
  return changed;
}

bool Wall::check_now() { return check(ListingRows::Check::Now); }

bool Wall::tick() {
  const std::int64_t now = env_.clock.monotonic_ms();
  bool changed = false;
  // live_ms_ is empty only before the first check. check() sets it, so the next reread waits
  // kWallLiveMs from that check.
  if (!live_ms_ || now - *live_ms_ >= kWallLiveMs) changed = check(ListingRows::Check::Now);
  if (!turned_ms_ || now - *turned_ms_ >= kWallPageMs) {
    turned_ms_ = now;
    const int before = page_;
    // After the last page the wall goes back to page 1. With a single page it stays on 1, so
    // turning alone reports no change.
    page_ = page_ >= pages() ? 1 : page_ + 1;
    changed = changed || page_ != before;
  }
  return changed;
}

void Wall::set_rows_per_page(int n) {
  per_page_ = std::max(1, n);
  page_ = std::min(page_, pages());
}

std::vector<WallLine> Wall::page_lines() const {
  std::vector<WallLine> out;
  // page_ is 1-based. Page 2 at 13 a page covers indexes 13 to 25, and end is cut to rows_.size()
  // on the last page.
  const std::size_t first = static_cast<std::size_t>(page_ - 1) * static_cast<std::size_t>(per_page_);
  const std::size_t end = std::min(rows_.size(), first + static_cast<std::size_t>(per_page_));
  for (std::size_t i = first; i < end; ++i) {
    const ListingRow row = rows_.row(i);
    out.push_back(
        {row.picture, util::rtrim(row.text[1]), util::rtrim(row.text[3]), util::rtrim(row.text[4]), rows_.overdue(i)});
  }
  return out;
}

WallCounts Wall::counts() const {
  WallCounts c;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::string picture = rows_.row(i).picture;
    // Any picture other than "GRN" or "YEL" counts as out, including "RED" and a blank picture.
    if (picture == "GRN")
      ++c.in;
    else if (picture == "YEL")
      ++c.unavailable;
    else
      ++c.out;
  }
  return c;
}

std::string Wall::title() const { return util::trim(env_.st.settings.MSYSTNAME); }

std::string Wall::time_text() const {
  const util::LocalTime now = env_.clock.now();
  char clock[16];
  // The 24-hour form is used only when MSYSTTIME trims to "24". Otherwise 13:05 becomes "01:05 PM"
  // and 12:30 becomes "12:30 PM".
  if (util::trim(env_.st.settings.MSYSTTIME) == "24")
    std::snprintf(clock, sizeof clock, "%02d:%02d", now.hour, now.minute);
  else
    std::snprintf(clock, sizeof clock, "%02d:%02d %s", now.hour == 12 ? 12 : now.hour % 12, now.minute,
                  now.hour < 12 ? "AM" : "PM");
  return util::date_to_text(now.date, env_.st.date_format) + "  " + clock;
}

}  // namespace tavlex::shell
