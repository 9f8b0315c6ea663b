// The person table of a benchmark's office, filled quickly: written under an
// exclusive open without indexes, then both indexes built.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/records.h"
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

// Persons into the empty USER.DB of `st`'s data directory, one record each
// in the order of `order`, named name(i); every third person (i = 0, 3, ...)
// is out since `today` and due back the day after; the others are in.
template <class Name>
void fill_people(const ProgramState& st, const util::Date& today, const std::vector<int>& order, Name name) {
  store::Session db;
  check(db.use(st.data_file(store::kUserFile), store::kUserAlias, store::OpenMode::Exclusive), "open USER.DB");
  for (int i : order) {
    store::Person p = store::new_person();
    p.name = name(i);
    if (i % 3 == 0) p.presence = {"O", today, 100, today.add_days(1), 200, "Visiting a customer", "Mobile 555 0100"};
    check(db.append_blank() && store::write_person(db, p).ok(), "append a person");
  }
  check(db.index_on(store::kUserN1Key, st.data_file(store::kUserN1File)).ok(), "index USER.N1");
  check(db.index_on(store::kUserN2Key, st.data_file(store::kUserN2File)).ok(), "index USER.N2");
}

// "PERSON 100000" onwards, in record order.
inline void fill_people(const ProgramState& st, const util::Date& today, int persons) {
  std::vector<int> order(static_cast<std::size_t>(persons));
  for (int i = 0; i < persons; ++i) order[static_cast<std::size_t>(i)] = i;
  fill_people(st, today, order, [](int i) { return "PERSON " + std::to_string(100000 + i); });
}

}  // namespace tavlex::bench
