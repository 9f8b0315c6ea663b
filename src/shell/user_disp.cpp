// USER_DISP: the person's display preferences, the default comment and
// contact and the private code, through the dialog "USERSET".
#include <cstdlib>

#include "shell/listing_logic.h"
#include "shell/listing_rows.h"
#include "store/logs.h"
#include "store/people.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/convert.h"
#include "util/text.h"

namespace tavlex::shell {

namespace {

// Colours are named by the texts util::I2STR gives for 1 to 16; colour_index finds the number
// again by comparing the name against each of them.
constexpr int kColours = 16;

// A name that no index in 1..16 produces gives none, and the caller then keeps the stored colour.
std::optional<int> colour_index(const std::string& name) {
  for (int i = 1; i <= kColours; ++i)
    if (util::I2STR(i) == name) return i;
  return std::nullopt;
}

// An unknown letter gives empty text, which becomes the dialog's initial value.
std::string font_name(const std::string& letter) {
  if (letter == "A") return "Arial";
  if (letter == "T") return "Times";
  return {};
}

std::string style_name(const std::string& letter) {
  if (letter == "R") return "Regular";
  if (letter == "B") return "Bold";
  if (letter == "I") return "Italic";
  return {};
}

}  // namespace

void ListingLogic::USER_DISP() {
  ProgramState& st = env_.st;
  // The wait pointer covers building and showing the dialog, and it is reset whether the dialog
  // was accepted or cancelled.
  ui_.window.wait_pointer(true);
  // Stored numbers and letters become the dialog's texts; a colour number that I2STR cannot name
  // gives an empty name.
  Preferences initial{util::I2STR(st.user.MUSERFORE).value_or(""),
                      util::I2STR(st.user.MUSERBACK).value_or(""),
                      font_name(st.user.MUSERFONT),
                      std::to_string(st.user.MUSERSIZE),
                      style_name(st.user.MUSERFACE),
                      st.user.MUSERCOMM,
                      st.user.MUSERCONT,
                      st.user.MUSERCODE};
  const std::optional<Preferences> chosen = ui_.dialogs.preferences(initial);
  ui_.window.wait_pointer(false);
  if (chosen) {
    // Each colour, font and style is applied only when the dialog returned a known value;
    // unrecognised text leaves the previous setting.
    if (auto i = colour_index(chosen->fore)) {
      st.user.MUSERFORE = *i;
      st.shell.MFORE = *util::I2RGB(*i);
    }
    if (auto i = colour_index(chosen->back)) {
      st.user.MUSERBACK = *i;
      st.shell.MBACK = *util::I2RGB(*i);
    }
    if (chosen->font == "Arial") st.user.MUSERFONT = "A";
    if (chosen->font == "Times") st.user.MUSERFONT = "T";
    if (chosen->style == "Regular") st.user.MUSERFACE = "R";
    if (chosen->style == "Bold") st.user.MUSERFACE = "B";
    if (chosen->style == "Italic") st.user.MUSERFACE = "I";
    // atoi gives 0 for text that is not a number; "12" gives 12.
    st.user.MUSERSIZE = std::atoi(chosen->size.c_str());
    st.user.MUSERCOMM = util::clean_text(chosen->comment);
    st.user.MUSERCONT = util::clean_text(chosen->contact);
    // The code is kept in upper case, so a typed "ab12" is stored as "AB12".
    st.user.MUSERCODE = util::upper(util::clean_text(chosen->code));
    // font_ is replaced only when font_for yields a font; otherwise the listing keeps its current
    // one.
    if (auto f = font_for(st.user.MUSERFONT, st.user.MUSERFACE, st.user.MUSERSIZE)) font_ = f;

    // write_preferences returns nothing, so the new look below is applied even when the write
    // fails; it then lasts for this session.
    write_preferences();

    // Pending events are handled before the new look is applied, and again before the listing
    // takes the focus.
    env_.pump.process_pending_events();
    ui_.look.apply_look();
    ui_.listing.restabilise();
  }
  env_.pump.process_pending_events();
  ui_.listing.focus();
}

void ListingLogic::write_preferences() {
  store::Session& db = env_.db;
  ProgramState& st = env_.st;
  // The record is sought and written in the listing's area; the listing's record number is saved
  // and restored around the write, so the highlight stays where it was.
  db.select(kListingArea);
  if (Status w = store::writable(db, store::kUserFile); !w) {
    // Kept for this session only.
    ui_.window.tell(w.error().message);
    return;
  }
  const std::uint32_t here = db.recno();
  // MUSERNAME itself is rewritten in key form before the seek: trimmed, padded to 64 and
  // upper-cased.
  st.user.MUSERNAME = util::upper(util::padr(util::trim(st.user.MUSERNAME), 64));
  // The first index is used only for the seek and the previous order is restored at once, so the
  // listing keeps its sort order.
  const int order = db.index_ord();
  db.set_order(1);
  const bool hit = db.seek(st.user.MUSERNAME);
  db.set_order(order);
  if (hit) {
    // Without the record lock nothing is written and only an error is logged; the in-memory
    // preferences still hold for this session.
    if (store::REC_LOCK(env_)) {
      // Read under the lock and written whole: the fields this dialog does
      // not change stay as another workstation may just have written them.
      store::Person p = store::read_person(db);
      p.display.fore = st.user.MUSERFORE;
      p.display.back = st.user.MUSERBACK;
      p.display.font = st.user.MUSERFONT;
      p.display.size = st.user.MUSERSIZE;
      p.display.face = st.user.MUSERFACE;
      p.comment = util::trim(st.user.MUSERCOMM);
      p.contact = util::trim(st.user.MUSERCONT);
      p.code = util::trim(st.user.MUSERCODE);
      Status wrote = store::write_person(db, p);
      // With MSYSTBUFF set the change is committed, otherwise it is flushed; the unlock follows
      // either way.
      if (wrote) wrote = st.settings.MSYSTBUFF ? db.commit() : db.flush();
      db.unlock();
      if (wrote)
        store::LOGACTY(env_, "Changed User Setup");
      else
        store::LOGERRS(env_, "File Access Error: USER.DB");
    } else {
      store::LOGERRS(env_, "Record Access Error: USER.DB");
    }
  } else {
    // Deleted on another workstation since the sign-on: the preferences last
    // until the program ends, and the person is told why they are not kept.
    ui_.window.tell(store::person_gone_text(st.user.MUSERNAME));
  }
  // Every path that reaches this line returns the table to the saved record.
  db.go_to(here);
}

}  // namespace tavlex::shell
