// Plays another workstation on the tables in the multi-process store tests.
//
//   store_worker open  DBF shared|exclusive         opens and closes the table
//   store_worker hold  DBF shared|exclusive READY STOP
//                                                    opens, creates READY, waits for STOP
//   store_worker rlock DBF RECNO                     tries to lock one record
//   store_worker flip  DBF STOP                      rewrites record 1 all 'A' / all 'B' until STOP
//   store_worker work  DIR TAG COUNT                 COUNT times: adds person TAG-i to USER.DB,
//                                                    checks the previous one out, logs to ACTY.DB
//   store_worker hold-lock PATH OFFSET READY STOP    locks the byte at OFFSET of any file (the
//                                                    index or header lock at 1000000000, a scratch
//                                                    file's at 2147483647) exclusively, as a
//                                                    stopped workstation would; creates READY,
//                                                    waits for STOP
//
// Exit codes: 0 done, 3 refused (network error or lock not obtained), 1 other
// failure (message on stderr), 2 wrong usage.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "store/file.h"
#include "store/session.h"
#include "store/tables.h"

using namespace tavlex;
using namespace tavlex::store;

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "store_worker: %s\n", what.c_str());
  return 1;
}

OpenMode mode_of(const std::string& m) { return m == "exclusive" ? OpenMode::Exclusive : OpenMode::Shared; }

int open_verb(Session& db, const std::string& path, const std::string& mode) {
  if (db.use(path, "T", mode_of(mode))) return 0;
  return db.neterr() ? 3 : fail(db.last_error().message);
}

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

std::string name_of(const std::string& tag, int i) { return tag + "-" + std::to_string(i); }

int work(Session& db, const std::string& dir, const std::string& tag, int count) {
  const std::string user = dir + "/" + kUserFile, acty = dir + "/" + kActyFile;
  db.select(1);
  if (!db.use(user, kUserAlias)) return fail(db.last_error().message);
  if (!db.ord_list_add(dir + "/" + kUserN1File) || !db.ord_list_add(dir + "/" + kUserN2File))
    return fail(db.last_error().message);
  for (int i = 0; i < count; ++i) {
    if (!db.append_blank()) return fail("append: " + db.last_error().message);
    if (!write_user_defaults(db) || !db.put_c("USERNAME", name_of(tag, i))) return fail(db.last_error().message);
    db.unlock();
    if (i > 0) {  // check the previous person out: a key change in USER.N2
      if (!db.seek(user_name_key(name_of(tag, i - 1)))) return fail("lost " + name_of(tag, i - 1));
      if (!db.rlock()) return fail("cannot lock " + name_of(tag, i - 1));
      if (!db.put_c("USERSTAT", "O")) return fail(db.last_error().message);
      db.unlock();
    }
    // One log entry, as the log writer does it: open, append, close.
    db.select(9);
    if (!db.use(acty, kActyAlias)) return fail("acty: " + db.last_error().message);
    if (!db.ord_list_add(dir + "/" + kActyNxFile)) return fail(db.last_error().message);
    if (!db.append_blank()) return fail("acty append: " + db.last_error().message);
    if (!db.put_c("USERNAME", tag) || !db.put_c("ACTYNAME", "Added User " + name_of(tag, i)))
      return fail(db.last_error().message);
    db.close();
    db.select(1);
  }
  db.close_all();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  Session db;
  if (verb == "open" && argc == 4) return open_verb(db, argv[2], argv[3]);
  if (verb == "hold" && argc == 6) {
    if (int rc = open_verb(db, argv[2], argv[3]); rc != 0) return rc;
    std::ofstream(argv[4]) << "ready\n";
    for (int i = 0; i < 3000 && !exists(argv[5]); ++i) usleep(10000);
    return 0;
  }
  if (verb == "hold-lock" && argc == 6) {
    auto f = File::open(argv[2]);
    if (!f) return fail(f.error().message);
    if (!f->try_lock(std::strtoull(argv[3], nullptr, 10), 1, LockKind::Exclusive)) return 3;
    std::ofstream(argv[4]) << "ready\n";
    for (int i = 0; i < 6000 && !exists(argv[5]); ++i) usleep(10000);
    return 0;
  }
  if (verb == "rlock" && argc == 4) {
    if (!db.use(argv[2], "T")) return db.neterr() ? 3 : fail(db.last_error().message);
    db.go_to(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    return db.rlock() ? 0 : 3;
  }
  if (verb == "flip" && argc == 4) {
    if (!db.use(argv[2], "T")) return fail(db.last_error().message);
    db.go_to(1);
    if (!db.rlock()) return 3;
    const std::string field = db.field_def(1).name;
    const auto width = static_cast<std::size_t>(db.field_def(1).width);
    for (long i = 0; !exists(argv[3]); ++i) {
      if (!db.put_c(field, std::string(width, i % 2 ? 'B' : 'A'))) return fail(db.last_error().message);
      db.skip(0);  // writes the record
    }
    return 0;
  }
  if (verb == "work" && argc == 5) return work(db, argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr, "usage: store_worker open|hold|hold-lock|rlock|flip|work ...\n");
  return 2;
}
