// tavlexctl DATADIR demo: a data directory with a few people, for trying the board.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "commands.h"
#include "env.h"
#include "identity/caller.h"
#include "store/dbcheck.h"
#include "store/file.h"
#include "store/people.h"
#include "store/records.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

// One sample row of the demo board.
struct DemoPerson {
  const char* name;
  const char* status;  // "I", "O", "U"
  // Both hour offsets count from the moment of the run. They are used only when status is not "I".
  int left_hours_ago;
  int back_in_hours;
  const char* comment;
  const char* contact;
};

constexpr DemoPerson kPeople[] = {
    {"ANNA BERG", "I", 0, 0, "", ""},     {"BRUNO COSTA", "O", 1, 2, "Client meeting", "Mobile 0170 555 0101"},
    {"CLAIRE DUBOIS", "I", 0, 0, "", ""}, {"DAVID EVANS", "U", 2, 26, "Training course", "Back tomorrow"},
    {"EMMA FISCHER", "I", 0, 0, "", ""},  {"FELIX GARCIA", "O", 0, 1, "Lunch", ""},
    {"GRACE HUANG", "I", 0, 0, "", ""},   {"HENRIK IVERSEN", "O", 3, 1, "Site visit", "Mobile 0170 555 0188"},
    {"ISABEL JONES", "I", 0, 0, "", ""},  {"JONAS KOWALSKI", "U", 0, 72, "Holiday", ""},
    {"KATE LEWIS", "I", 0, 0, "", ""},    {"LUCAS MARTIN", "I", 0, 0, "", ""},
};

// Numbers the five-minute slots of a day from 1: 00:00 is 1, 13:47 is 13*12+9+1 = 166, 23:55 is
// 288.
int slot_of(int hour, int minute) { return hour * 12 + minute / 5 + 1; }

int run_demo(const std::string& datadir, Args& args) {
  // demo takes no options or words.
  if (!args.finish("demo")) return usage("demo", "");
  std::error_code ec;
  std::filesystem::create_directories(datadir, ec);
  CtlEnv ctl(datadir);
  // An existing USER file means a board is already here, so nothing is created or changed.
  if (store::file_exists(ctl.st.data_file(store::kUserFile))) return fail("a board already exists in " + datadir);
  Status s = store::create_missing_tables(ctl.env);
  if (!s) return fail(s.error().message);
  store::Session& db = ctl.db;
  if (!db.use(ctl.st.data_file(store::kUserFile), store::kUserAlias, store::OpenMode::Exclusive))
    return fail("cannot open USER.DB");
  // The index list is emptied first, so USER.DB has exactly its two index files.
  db.ord_list_clear();
  if (!db.ord_list_add(ctl.st.data_file(store::kUserN1File)) || !db.ord_list_add(ctl.st.data_file(store::kUserN2File)))
    return fail("cannot open the USER.DB indexes");
  // One administrator: the person who made the demo (found as the board
  // finds who signs on), added to the twelve; else the first of them.
  std::vector<DemoPerson> people(std::begin(kPeople), std::end(kPeople));
  // Used when the caller cannot be identified.
  std::string admin = kPeople[0].name;
  if (auto caller = identity::Caller::identify(datadir); caller) {
    // The caller's name goes through person_key and is trimmed, so it matches the stored form of
    // the sample names.
    admin = util::trim(store::person_key((*caller)->name));
    const bool listed = std::any_of(people.begin(), people.end(), [&](const DemoPerson& p) { return admin == p.name; });
    // A null name stands for the administrator and is filled in by the loop.
    if (!listed) people.push_back({nullptr, "I", 0, 0, "", ""});
  }
  // The time is read once, so every absence is worked out from the same moment.
  const util::LocalTime now = ctl.clock.now();
  for (const DemoPerson& p : people) {
    const std::string name = p.name ? p.name : admin;
    if (!db.append_blank()) return fail("cannot append to USER.DB");
    store::Person person = store::new_person();
    person.name = name;
    // Only the administrator gets both the admin and the alta rights.
    person.admin = person.alta = name == admin;
    person.last_date = util::Date::from_ymd(1980, 1, 1);
    person.last_time = "00:00";
    person.presence.status = p.status;
    if (std::string(p.status) != "I") {
      // These are minutes from today's midnight, and they may be negative or past a day. At 00:30,
      // left one hour ago gives -30.
      const int left_total = now.hour * 60 + now.minute - p.left_hours_ago * 60;
      const int back_total = now.hour * 60 + now.minute + p.back_in_hours * 60;
      // Rounds down for negative minutes too: -30 gives day -1, and 1500 gives day 1.
      auto day_of = [](int minutes) { return minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440); };
      auto slot = [](int minutes) {
        // Wraps into the day: -30 becomes 1410, which is 23:30 and slot 23*12+6+1 = 283.
        minutes = ((minutes % 1440) + 1440) % 1440;
        return slot_of(minutes / 60, minutes % 60);
      };
      person.presence = {p.status,         now.date.add_days(day_of(left_total)),
                         slot(left_total), now.date.add_days(day_of(back_total)),
                         slot(back_total), p.comment,
                         p.contact};
    }
    const Status w = store::write_person(db, person);
    if (!w) return fail(w.error().message);
    // Each record is unlocked after its write. All the appends are committed once, after the loop.
    db.unlock();
  }
  if (Status c = db.commit(); !c) return fail(c.error().message);
  db.close_all();
  std::printf("The administrator of this board is %s.\n", util::printable(admin).c_str());
  return kOk;
}

const Registrar reg({"demo", "DATADIR demo",
                     "Makes a new board in DATADIR (created when missing) with twelve people, some\n"
                     "in, some out and some unavailable, for trying the program. It has one\n"
                     "administrator: the caller (found as the board finds who signs on), added as a\n"
                     "thirteenth person when not one of the twelve; without a name, ANNA BERG. The\n"
                     "administrator's name is printed. Refuses to touch a directory that already\n"
                     "holds a board.",
                     &run_demo});

}  // namespace
}  // namespace tavlex::ctl
