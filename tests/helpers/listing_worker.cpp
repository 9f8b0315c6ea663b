// Plays another workstation that changes the board while a listing is open.
//
//   listing_worker DATADIR checkout NAME COMMENT
//     marks NAME out since today's first slot, due back tomorrow, with COMMENT.
//   listing_worker DATADIR add NAME
//     adds NAME as a new person who is in.
// Exits 0 when the change is made and flushed.
#include <cstdio>
#include <string>

#include "store/env.h"
#include "store/logs.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/workstation.h"
#include "util/clock.h"
#include "util/ports.h"
#include "util/state.h"

using namespace tavlex;

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: listing_worker DATADIR checkout NAME COMMENT | add NAME\n");
    return 2;
  }
  test::Workstation ws(argv[1]);
  ProgramState& st = ws.st;
  store::Session& db = ws.db;
  Env& env = ws.env;
  util::Clock& clock = ws.clock;
  db.select(1);
  if (!db.use(st.data_file(store::kUserFile), store::kUserAlias, store::OpenMode::Shared)) return 1;
  if (!db.ord_list_add(st.data_file(store::kUserN1File)) || !db.ord_list_add(st.data_file(store::kUserN2File)))
    return 1;
  const std::string verb = argv[2];
  if (verb == "checkout" && argc == 5) {
    if (!db.seek(argv[3]) || !store::REC_LOCK(env)) return 1;
    const util::Date today = clock.today();
    (void)db.put_c("USERSTAT", "O");
    (void)db.put_d("DATELEFT", today);
    (void)db.put_n("TIMELEFT", 1);
    (void)db.put_d("DATEBACK", today.add_days(1));
    (void)db.put_n("TIMEBACK", 1);
    (void)db.put_c("COMMENTS", argv[4]);
  } else if (verb == "add") {
    if (!db.append_blank() || !store::write_user_defaults(db).ok()) return 1;
    (void)db.put_c("USERNAME", argv[3]);
    (void)db.put_c("USERSTAT", "I");
  } else {
    return 2;
  }
  if (!db.commit().ok()) return 1;
  db.unlock();
  db.close_all();
  return 0;
}
