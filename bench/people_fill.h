// The person table of a benchmark's office, filled quickly: written under an
// exclusive open without indexes, then both indexes built.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/session.h"
#include "store/tables.h"
#include "util/state.h"

namespace tavlex::bench {

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench setup failed: %s\n", what);
    std::exit(1);
  }
}

// "PERSON 100000" onwards into the empty USER.DB of `st`'s data directory;
// every third person, from the first, is out since `today` and due back the
// day after; the others are in.
inline void fill_people(const ProgramState& st, const util::Date& today, int persons) {
  store::Session db;
  check(db.use(st.data_file(store::kUserFile), store::kUserAlias, store::OpenMode::Exclusive), "open USER.DB");
  for (int i = 0; i < persons; ++i) {
    check(db.append_blank(), "append");
    (void)store::write_user_defaults(db);
    (void)db.put_c("USERNAME", "PERSON " + std::to_string(100000 + i));
    const bool out = i % 3 == 0;
    (void)db.put_c("USERSTAT", out ? "O" : "I");
    if (out) {
      (void)db.put_d("DATELEFT", today);
      (void)db.put_n("TIMELEFT", 100);
      (void)db.put_d("DATEBACK", today.add_days(1));
      (void)db.put_n("TIMEBACK", 200);
      (void)db.put_c("COMMENTS", "Visiting a customer");
      (void)db.put_c("CONTACTS", "Mobile 555 0100");
    }
  }
  check(db.index_on(store::kUserN1Key, st.data_file(store::kUserN1File)).ok(), "index USER.N1");
  check(db.index_on(store::kUserN2Key, st.data_file(store::kUserN2File)).ok(), "index USER.N2");
}

}  // namespace tavlex::bench
