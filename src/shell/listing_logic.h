// The in-out listing's procedures: building it (the table side of INOUTLST),
// the full update with its repairs and automatic check-in, the minute tick,
// sort, find, the incremental search, going to a person, the column widths
// and the person's display preferences. They work on DUSER in work area 1 and
// reach the window through ListingPorts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/board_window.h"
#include "shell/listing_dialogs.h"
#include "shell/listing_look.h"
#include "shell/listing_meter.h"
#include "shell/listing_rows.h"
#include "shell/walk_guard.h"
#include "status/listing_port.h"
#include "store/env.h"
#include "store/records.h"
#include "util/result.h"

namespace tavlex::shell {

// The listing's font as the font table gives it.
struct FontSpec {
  std::string face;  // "ARIAL" or "TIMES"
  bool bold = false;
  bool italic = false;
  int height = 12;  // character height
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// The font for MUSERFONT, MUSERFACE and MUSERSIZE; none for a letter outside
// the table.
std::optional<FontSpec> font_for(const std::string& font, const std::string& face, int size);

// The listing window's place inside the main window, in pixels: top 0.5 text
// cells, left 1, bottom at cell row R - 7, right at cell column C - 1, with R
// the screen height over the system font's line height and C the screen width
// over 8.
struct WindowPlace {
  int top, left, bottom, right;
};
WindowPlace listing_place(int screen_width, int screen_height, int line_height);

// "Sorted by Status" for order 2, "Sorted by Name" otherwise.
std::string listing_title(int sort);

// INOUTCHK: true when some entry of MSHOW begins with the text (an empty text
// included).
bool INOUTCHK(const std::string& text, const util::SlotTable& MSHOW);

// The slot of the current time in MSHOW, 0 when none matches.
int current_slot(Env& env);

// MUSERCOL1 to MUSERCOL6 from six widths in column order (fewer: unchanged).
void set_column_widths(ProgramState& st, const std::vector<int>& widths);

// The window side of the listing's procedures, by what each part of it does.
struct ListingPorts {
  status::ListingPort& listing;  // the timer, the search field, the focus, re-stabilising, the status icon
  ListingLook& look;
  ListingMeter& meter;
  ListingDialogs& dialogs;
  BoardWindow& window;
};

class ListingLogic {
 public:
  // How often the full update lets pending window messages through at most.
  static constexpr std::int64_t kPumpIntervalMs = 50;

  ListingLogic(Env& env, const ListingPorts& ports) : env_(env), ui_(ports), rows_(env.db, env.st, env.clock) {}

  WalkGuard& guard() { return guard_; }
  // The listing's rows, which the window draws from.
  ListingRows& rows() { return rows_; }
  const std::optional<FontSpec>& font() const { return font_; }

  // INOUTLST, before the window is made: MFORE, MBACK, OMAINFNT and CMSG from
  // the person's variables.
  void prepare();
  // INOUTLST, once the window exists: opens USER.DB shared as DUSER in work
  // area 1 with both orders, order MUSERSORT controlling, and takes the
  // initial position. An error when the table cannot be opened.
  Status open_table();

  // The full update: automatic check-ins that are due, repairs, and the
  // listing read again.
  void INOUTUPD();
  // The one-minute tick: counts NTICKS towards the next full update.
  void INOUTCTR();
  // The live check, every two seconds whether the board is the active window
  // or not: when DUSER changed (on any workstation) the rows are read again
  // and the window shows them. Not while the full update walks the table;
  // the record pointer never moves. True when the rows were read again.
  bool live_check();
  void INOUTSRT();                         // F7: name order or status order (MUSERSORT)
  void INOUTFND();                         // F6: find a name, soft seek
  void KEYSEEK(int key);                   // a typed key: the incremental search (CSEEK)
  void INOUTHME(const std::string& name);  // F5: to the person's row
  void NOTHING();                          // the listing shown without a full update
  void GET_COLS();                         // the column widths as dragged, into MUSERCOL1..6
  void USER_DISP();                        // F10: the person's preferences dialog

 private:
  // Soft seek of `name` in the name order, the controlling order restored; back
  // to where it was when the seek ended past the last name. True when a name
  // starts with `name`.
  bool seek_name(const std::string& name);
  void write_preferences();
  // The absent person with this presence is due back (the due-back slot
  // reached today, or an earlier day).
  bool due(const store::Presence& p);
  // True when a change was written; else logs and tells why (once a walk).
  bool note(const Status& written);
  // Puts DUSER's orders right when reads of the person table met index
  // trouble, and tells the person and the error log what was done. Tried
  // again at the next update when another workstation is changing the table.
  void repair_orders_if_needed();

  Env& env_;
  ListingPorts ui_;
  WalkGuard guard_;
  bool write_failure_told_ = false;
  ListingRows rows_;
  std::optional<FontSpec> font_;
};

}  // namespace tavlex::shell
