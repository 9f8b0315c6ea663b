// USER_DISP: the person's display preferences, the default comment and
// contact and the private code, through the dialog "USERSET".
#include <cstdlib>

#include "shell/listing_logic.h"
#include "shell/listing_rows.h"
#include "store/logs.h"
#include "store/people.h"
#include "store/tables.h"
#include "util/convert.h"
#include "util/text.h"

namespace tavlex::shell {

namespace {

constexpr int kColours = 16;

std::optional<int> colour_index(const std::string& name) {
  for (int i = 1; i <= kColours; ++i)
    if (util::I2STR(i) == name) return i;
  return std::nullopt;
}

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
  screen_.wait_pointer(true);
  Preferences initial{util::I2STR(st.MUSERFORE).value_or(""),
                      util::I2STR(st.MUSERBACK).value_or(""),
                      font_name(st.MUSERFONT),
                      std::to_string(st.MUSERSIZE),
                      style_name(st.MUSERFACE),
                      st.MUSERCOMM,
                      st.MUSERCONT,
                      st.MUSERCODE};
  const std::optional<Preferences> chosen = screen_.preferences(initial);
  screen_.wait_pointer(false);
  if (chosen) {
    if (auto i = colour_index(chosen->fore)) {
      st.MUSERFORE = *i;
      st.shell.MFORE = *util::I2RGB(*i);
    }
    if (auto i = colour_index(chosen->back)) {
      st.MUSERBACK = *i;
      st.shell.MBACK = *util::I2RGB(*i);
    }
    if (chosen->font == "Arial") st.MUSERFONT = "A";
    if (chosen->font == "Times") st.MUSERFONT = "T";
    if (chosen->style == "Regular") st.MUSERFACE = "R";
    if (chosen->style == "Bold") st.MUSERFACE = "B";
    if (chosen->style == "Italic") st.MUSERFACE = "I";
    st.MUSERSIZE = std::atoi(chosen->size.c_str());
    st.MUSERCOMM = util::clean_text(chosen->comment);
    st.MUSERCONT = util::clean_text(chosen->contact);
    st.MUSERCODE = util::upper(util::clean_text(chosen->code));
    if (auto f = font_for(st.MUSERFONT, st.MUSERFACE, st.MUSERSIZE)) font_ = f;

    write_preferences();

    env_.pump.process_pending_events();
    screen_.apply_look();
    screen_.restabilise();
  }
  env_.pump.process_pending_events();
  screen_.focus();
}

void ListingLogic::write_preferences() {
  store::Session& db = env_.db;
  ProgramState& st = env_.st;
  db.select(kListingArea);
  if (Status w = store::writable(db, store::kUserFile); !w) {
    // Kept for this session only.
    screen_.tell(w.error().message);
    return;
  }
  const std::uint32_t here = db.recno();
  st.MUSERNAME = util::upper(util::padr(util::trim(st.MUSERNAME), 64));
  const int order = db.index_ord();
  db.set_order(1);
  const bool hit = db.seek(st.MUSERNAME);
  db.set_order(order);
  if (hit) {
    if (store::REC_LOCK(env_)) {
      const Status wrote = first_failure(
          {db.put_n("USERFORE", st.MUSERFORE), db.put_n("USERBACK", st.MUSERBACK), db.put_c("USERFONT", st.MUSERFONT),
           db.put_n("USERSIZE", st.MUSERSIZE), db.put_c("USERFACE", st.MUSERFACE),
           db.put_c("USERCOMM", util::trim(st.MUSERCOMM)), db.put_c("USERCONT", util::trim(st.MUSERCONT)),
           db.put_c("USERCODE", util::trim(st.MUSERCODE)), st.MSYSTBUFF ? db.commit() : db.flush()});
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
    screen_.tell(store::person_gone_text(st.MUSERNAME));
  }
  db.go_to(here);
}

}  // namespace tavlex::shell
