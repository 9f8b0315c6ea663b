#include "shell/listing_logic.h"

#include <algorithm>
#include <cstdlib>

#include "shell/listing_rows.h"
#include "store/logs.h"
#include "store/people.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/convert.h"
#include "util/text.h"

namespace tavlex::shell {

namespace {

constexpr const char* kRecordAccessError = "Record Access Error: USER.DB";

bool absent(const std::string& status) { return status == "O" || status == "U"; }
bool known_status(const std::string& status) { return status == "I" || absent(status); }

// In, with the four absence fields back to "none"; the comment and the
// contact stay.
void set_in(store::Presence& p) {
  p.status = "I";
  p.date_left = p.date_back = util::Date{};
  p.time_left = p.time_back = 0;
}

// Writes the locked record's change (to the disk too when MSYSTBUFF, or when
// `sync`) and releases the lock; the result says whether it is there.
Status write_change(Env& env, Status assigned, bool sync) {
  Status s = std::move(assigned);
  if (s) s = sync ? env.db.commit() : env.db.flush();
  env.db.unlock();
  return s;
}

// An absence without its dates and times.
bool incomplete(const store::Presence& p) {
  return p.date_left.empty() || p.time_left == 0 || p.date_back.empty() || p.time_back == 0;
}

}  // namespace

std::optional<FontSpec> font_for(const std::string& font, const std::string& face, int size) {
  FontSpec f;
  if (font == "A")
    f.face = "ARIAL";
  else if (font == "T")
    f.face = "TIMES";
  else
    return std::nullopt;
  if (face == "B")
    f.bold = true;
  else if (face == "I")
    f.italic = true;
  else if (face != "R")
    return std::nullopt;
  f.height = size;
  return f;
}

WindowPlace listing_place(int screen_width, int screen_height, int line_height) {
  constexpr int kCellHigh = 16, kCellWide = 8;
  const int rows = line_height > 0 ? screen_height / line_height : 0;
  const int cols = screen_width / kCellWide;
  return {kCellHigh / 2, kCellWide, (rows - 7) * kCellHigh, (cols - 1) * kCellWide};
}

std::string listing_title(int sort) { return sort == 2 ? "Sorted by Status" : "Sorted by Name"; }

bool INOUTCHK(const std::string& text, const util::SlotTable& MSHOW) {
  return text.empty() || util::slot_of_text(text, MSHOW) != 0;
}

int current_slot(Env& env) {
  return util::slot_of_text(util::TIMETOCHAR(env.clock.time_text(), env.st.settings.MSYSTTIME), env.st.MSHOW);
}

// --- building ----------------------------------------------------------------------------

void ListingLogic::prepare() {
  ProgramState& st = env_.st;
  if (auto fore = util::I2RGB(st.user.MUSERFORE)) st.shell.MFORE = *fore;
  if (auto back = util::I2RGB(st.user.MUSERBACK)) st.shell.MBACK = *back;
  if (auto f = font_for(st.user.MUSERFONT, st.user.MUSERFACE, st.user.MUSERSIZE)) font_ = f;
  st.shell.CMSG = listing_title(st.user.MUSERSORT);
}

Status ListingLogic::open_table() {
  store::Session& db = env_.db;
  const ProgramState& st = env_.st;
  db.select(kListingArea);
  // The walks watch the orders and repair them when they find trouble, so the
  // whole check is left out here.
  if (Status s = store::open_people(env_, false); !s) return make_error(s.error().code, "File Access Error: USER.DB");
  db.set_order(st.user.MUSERSORT);
  rows_.forget();
  db.go_top();
  if (st.settings.MSYSTHOME) seek_name(util::upper(util::trim(st.user.MUSERNAME)));
  return {};
}

bool ListingLogic::seek_name(const std::string& name) {
  store::Session& db = env_.db;
  db.select(kListingArea);
  const int order = db.index_ord();
  const std::uint32_t here = db.recno();
  db.set_order(1);
  const bool found = db.seek(name, true);
  db.set_order(order);
  if (db.eof()) db.go_to(here);
  return found;
}

// --- the full update -----------------------------------------------------------------------

void ListingLogic::INOUTUPD() {
  if (guard_.active()) return;  // never a second walk inside the first
  store::Session& db = env_.db;
  ProgramState& st = env_.st;
  db.select(kListingArea);
  if (!db.used()) return;
  const std::uint32_t here = db.recno();
  if (!ui_.window.main_window_active()) return;

  WalkGuard::Walk walking(guard_);
  write_failure_told_ = false;
  ui_.listing.INOUTTMR(false);
  st.shell.CSEEK.clear();
  ui_.listing.redraw_seek();
  ui_.listing.focus();
  const int order = db.index_ord();
  st.shell.NTICKS = 0;
  db.set_order(1);
  repair_orders_if_needed();

  // Pending messages go through every kPumpIntervalMs, and the meter is drawn
  // when its percentage changes: a walk of many records is not held up by
  // drawing.
  const bool meter = st.settings.MSYSTUMTR;
  std::uint32_t done = 0, total = 0;
  int shown = -1;
  std::optional<std::int64_t> pumped;
  if (meter) {
    ui_.meter.meter_open();
    total = db.lastrec();
    ui_.meter.meter_set(shown = 0);
    env_.pump.process_pending_events();
    pumped = env_.clock.monotonic_ms();
  }

  for (db.go_top(); !db.eof(); db.skip()) {
    ui_.window.wait_pointer(true);
    if (meter) {
      ++done;
      const int percent = total ? static_cast<int>(std::min<std::uint32_t>(done, total) * 100 / total) : 100;
      if (percent != shown) ui_.meter.meter_set(shown = percent);
    }
    const std::int64_t now = env_.clock.monotonic_ms();
    if (!pumped || now - *pumped >= kPumpIntervalMs) {
      env_.pump.process_pending_events();
      pumped = now;
    }
    db.select(kListingArea);

    // Each condition is tested again on the record as read under its lock:
    // another workstation may have changed it since the walk read it (checked
    // the person out anew, say), and then nothing is done.
    std::string status = store::read_status(db);
    if (!known_status(status) && store::REC_LOCK(env_)) {
      // A blank status, or one that is none of "I", "O", "U", becomes "I".
      store::Presence p = store::read_presence(db);
      if (!known_status(p.status)) {
        set_in(p);
        if (!note(write_change(env_, store::write_presence(db, p), false))) continue;
      } else {
        db.unlock();
      }
      status = store::read_status(db);
    }
    if (!absent(status)) continue;
    store::Presence seen = store::read_presence(db);
    if (incomplete(seen) && store::REC_LOCK(env_)) {
      store::Presence p = store::read_presence(db);
      if (absent(p.status) && incomplete(p)) {
        set_in(p);
        if (!note(write_change(env_, store::write_presence(db, p), st.settings.MSYSTBUFF))) continue;
      } else {
        db.unlock();
      }
      seen = store::read_presence(db);
    }
    if (st.settings.MSYSTAUTO && absent(seen.status) && due(seen)) {
      if (store::REC_LOCK(env_)) {
        if (const store::Presence p = store::read_presence(db); absent(p.status) && due(p)) {
          const std::string name = util::rtrim(store::read_name(db));
          // Logged only once it is written: a failed write is never logged as done.
          if (note(write_change(env_, store::write_presence(db, store::checked_in()), st.settings.MSYSTBUFF)))
            store::LOGACTY(env_, "Auto Checked In " + name);
        } else {
          db.unlock();
        }
      } else {
        store::LOGERRS(env_, kRecordAccessError);
      }
    }
  }

  rows_.collect_trouble();
  repair_orders_if_needed();

  // The whole padded name, so that a name never matches a longer one.
  const std::string me = util::trim(st.user.MUSERNAME);
  if (!me.empty() && db.seek(store::person_key(me))) st.shell.CMYSTAT = store::read_status(db);
  ui_.listing.status_icon_update();

  db.set_order(order);
  db.go_to(here);
  if (meter) ui_.meter.meter_close();
  env_.pump.process_pending_events();
  ui_.window.wait_pointer(false);
  ui_.listing.restabilise();
  ui_.listing.focus();
  ui_.listing.INOUTTMR(true);
}

bool ListingLogic::due(const store::Presence& p) {
  const util::Date today = env_.clock.today();
  return p.date_back < today || (p.date_back == today && p.time_back <= current_slot(env_));
}

bool ListingLogic::note(const Status& written) {
  if (written) return true;
  // The record is as it was; the person at this board is told, once a walk.
  store::LOGERRS(env_, kRecordAccessError);
  env_.db.select(kListingArea);
  if (!write_failure_told_) ui_.window.tell(std::string(kRecordAccessError) + ": " + written.error().message);
  write_failure_told_ = true;
  return false;
}

void ListingLogic::repair_orders_if_needed() {
  if (rows_.trouble().empty()) return;
  store::Session& db = env_.db;
  db.select(kListingArea);
  std::vector<std::string> done;
  // One try: a workstation changing a record right now makes it wait for the
  // next update rather than hold this one up.
  const Status repaired = db.repair_orders(done, false);
  if (!repaired && repaired.error().code == ErrorCode::Locked) return;  // the next update tries again
  rows_.clear_trouble();
  (void)db.take_index_trouble();  // repaired above: the trouble is over
  rows_.forget();
  if (!repaired) {
    store::LOGERRS(env_, "Index Repair Error: USER.DB");
    ui_.window.tell("The indexes of USER.DB could not be repaired: " + repaired.error().message);
    return;
  }
  if (done.empty()) return;  // put right meanwhile
  std::string told;
  for (const std::string& line : done) {
    // Each line begins with the file's name: "USER.N2 was ...", "USER.DB: its header's ...".
    const std::string file = line.substr(0, line.find_first_of(" :"));
    store::LOGERRS(env_, (file == store::kUserFile ? "Header Repaired: " : "Index Repaired: ") + file);
    told += (told.empty() ? "" : "; ") + line;
  }
  ui_.window.tell(told);
}

bool ListingLogic::live_check() {
  if (guard_.active()) return false;
  if (!rows_.refresh(ListingRows::Check::Now)) return false;
  ui_.look.show_rows();
  return true;
}

void ListingLogic::INOUTCTR() {
  ProgramState& st = env_.st;
  if (st.settings.MSYSTDATA == 0) {
    st.shell.NTICKS = 0;
    return;
  }
  ++st.shell.NTICKS;
  if (st.shell.NTICKS >= st.settings.MSYSTDATA) INOUTUPD();
}

// --- navigation ------------------------------------------------------------------------------

void ListingLogic::INOUTSRT() {
  ProgramState& st = env_.st;
  ui_.listing.INOUTTMR(false);
  st.user.MUSERSORT = st.user.MUSERSORT == 1 ? 2 : 1;
  env_.db.select(kListingArea);
  env_.db.set_order(st.user.MUSERSORT);
  st.shell.CMSG = listing_title(st.user.MUSERSORT);
  ui_.window.set_title(st.shell.CMSG);
  env_.pump.process_pending_events();
  ui_.listing.restabilise();
  ui_.listing.focus();
  ui_.listing.INOUTTMR(true);
}

void ListingLogic::INOUTFND() {
  ui_.listing.INOUTTMR(false);
  env_.st.shell.CSEEK.clear();
  ui_.listing.redraw_seek();
  ui_.listing.focus();
  const std::optional<std::string> name = ui_.dialogs.find_name();
  if (name && !util::trim(*name).empty()) {
    // The seek is soft: without a name that starts with the text the listing
    // lands on the next name, and the person is told why.
    const std::string text = util::upper(util::trim(*name));
    env_.db.select(kListingArea);
    const std::uint32_t here = env_.db.recno();
    if (!seek_name(text))
      ui_.window.tell("No name starts with \"" + text + "\"" +
                      (env_.db.recno() != here ? ": the listing shows the next name." : "."));
  }
  env_.pump.process_pending_events();
  ui_.listing.restabilise();
  ui_.listing.focus();
  ui_.listing.INOUTTMR(true);
}

void ListingLogic::KEYSEEK(int key) {
  if (guard_.active()) return;  // keys typed while the update walks are dropped
  store::Session& db = env_.db;
  std::string& cseek = env_.st.shell.CSEEK;
  db.select(kListingArea);
  const std::uint32_t here = db.recno();
  const int order = db.index_ord();
  const bool search_key = key == 32 || key == 8 || (key >= 48 && key <= 90);
  if (search_key && !ui_.window.ctrl_held()) {
    if (key == 32) {
      cseek.clear();
    } else {
      if (key == 8) {
        if (!cseek.empty()) cseek.pop_back();
      } else {
        cseek += static_cast<char>(key);
      }
      db.set_order(1);
      const bool hit = db.seek(cseek, true);
      db.set_order(order);
      if (hit) {
        ui_.listing.restabilise();
      } else {
        if (!cseek.empty()) cseek.pop_back();
        db.go_to(here);
      }
    }
  } else {
    cseek.clear();
  }
  ui_.listing.redraw_seek();
  env_.pump.process_pending_events();
  ui_.listing.focus();
}

void ListingLogic::INOUTHME(const std::string& name) {
  ui_.listing.INOUTTMR(false);
  env_.st.shell.CSEEK.clear();
  ui_.listing.redraw_seek();
  seek_name(util::trim(name));
  ui_.listing.restabilise();
  ui_.listing.focus();
  ui_.listing.INOUTTMR(true);
  env_.pump.process_pending_events();
}

void ListingLogic::NOTHING() { env_.pump.process_pending_events(); }

void set_column_widths(ProgramState& st, const std::vector<int>& w) {
  if (w.size() < static_cast<std::size_t>(kListingColumns)) return;
  st.user.MUSERCOL1 = w[0];
  st.user.MUSERCOL2 = w[1];
  st.user.MUSERCOL3 = w[2];
  st.user.MUSERCOL4 = w[3];
  st.user.MUSERCOL5 = w[4];
  st.user.MUSERCOL6 = w[5];
}

void ListingLogic::GET_COLS() {
  set_column_widths(env_.st, ui_.look.column_widths());
  env_.pump.process_pending_events();
}

}  // namespace tavlex::shell
