#include "store/backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "store/file.h"
#include "store/session.h"
#include "store/tables.h"
#include "store/upgrade.h"
#include "store/verify.h"

namespace tavlex::store {

namespace {

namespace fs = std::filesystem;

Error os_error(const std::string& what, const std::string& path) {
  return make_error(ErrorCode::Io, what + " " + path + ": " + std::strerror(errno));
}

// Lets go of the file locks of work areas 1 to `n`; the tables stay open.
void release(Session& db, int n) {
  for (int area = 1; area <= n; ++area) {
    db.select(area);
    db.unlock();
  }
}

enum class Took { All, Busy };

// Opens the four tables shared in work areas 1 to 4 (those not open yet) and
// takes their file locks, one try each. Busy, with every lock let go, when a
// table is held elsewhere.
Result<Took> take_all(Env& env) {
  Session& db = env.db;
  const auto& tables = board_tables();
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const int area = static_cast<int>(i) + 1;
    const std::string path = env.st.data_file(tables[i].file);
    db.select(area);
    if (!db.used() && !db.use(path, tables[i].alias, OpenMode::Shared)) {
      release(env.db, area - 1);
      if (db.neterr()) return Took::Busy;
      return db.last_error();
    }
    if (db.read_only())
      return make_error(ErrorCode::Denied, "cannot lock " + path + ": a backup needs write permission to take locks");
    if (!db.flock()) {
      release(env.db, area);
      return Took::Busy;
    }
  }
  return Took::All;
}

// Copies a file into a new one through `buf`; the copy is left open (and not
// yet flushed to the disk) in `out_file`.
Status copy_file(const std::string& from, const std::string& to, std::string& buf, std::uint64_t& bytes,
                 File& out_file) {
  auto in = File::open(from);
  if (!in) return in.error();
  auto out = File::create(to);
  if (!out) return out.error();
  out->match_mode(&*in);
  for (std::uint64_t offset = 0;;) {
    auto n = in->read_some_at(offset, buf.data(), buf.size());
    if (!n) return n.error();
    if (*n == 0) break;
    if (Status s = out->write_at(offset, buf.data(), *n); !s) return s;
    offset += *n;
    bytes += *n;
  }
  out_file = std::move(*out);
  return {};
}

// Copies the eight files into `scratch` under the four file locks, then lets
// go, flushes the copy to the disk and checks it. Nothing but the copying
// itself happens while the locks are held.
Status fill(Env& env, const std::string& scratch, std::int64_t wait_ms, BackupMade& made) {
  std::string buf(std::size_t{1} << 20, '\0');
  const LockWait wait{&env.clock, wait_ms};
  std::int64_t waited = 0, step = 1;
  for (;;) {
    auto took = take_all(env);
    if (!took) {
      env.db.close_all();
      return took.error();
    }
    if (*took == Took::All) break;
    if (!pause_for_lock(wait, waited, step)) {
      env.db.close_all();
      return make_error(ErrorCode::Locked,
                        "the tables in " + env.st.MDATAPATH + " stayed locked by another workstation");
    }
  }
  const std::int64_t locked = env.clock.monotonic_ms();
  std::vector<File> copies;
  Status copied;
  for (const TableDef& t : board_tables()) {
    std::vector<const char*> names = {t.file};
    for (const IndexDef& ix : t.indexes) names.push_back(ix.file);
    for (const char* name : names) {
      if (copied)
        copied = copy_file(env.st.data_file(name), scratch + "/" + name, buf, made.bytes, copies.emplace_back());
    }
  }
  env.db.close_all();
  made.locked_ms = env.clock.monotonic_ms() - locked;
  for (File& f : copies)
    if (copied && f.is_open()) copied = f.sync();
  copies.clear();
  if (!copied) return copied;

  std::string problems;
  for (const TableDef& t : board_tables()) {
    std::vector<std::string> indexes, found;
    for (const IndexDef& ix : t.indexes) indexes.push_back(scratch + "/" + ix.file);
    Status s = verify_table(scratch + "/" + t.file, indexes, found);
    if (!s) found.push_back(std::string(t.file) + ": " + s.error().message);
    for (const std::string& p : found) problems += (problems.empty() ? "" : "; ") + p;
  }
  if (!problems.empty()) return make_error(ErrorCode::Corrupt, "the copy does not verify: " + problems);
  return sync_directory(scratch);
}

std::string backup_name(const util::LocalTime& t) {
  char name[32];
  std::snprintf(name, sizeof name, "tavlex-%04d%02d%02d-%02d%02d%02d", t.date.year(), t.date.month(), t.date.day(),
                t.hour, t.minute, t.second);
  return name;
}

// The scratch directory gets the data directory's permissions and group, so
// that the backup is as open as the data it holds and no more.
void match_directory(const std::string& dir, const std::string& like) {
  struct stat st {};
  if (::stat(like.c_str(), &st) != 0) return;
  (void)::chmod(dir.c_str(), st.st_mode & 0777);  // best effort: the copy is made either way
  if (::chown(dir.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Not a member of that group: the directory keeps the caller's.
  }
}

}  // namespace

Result<BackupMade> backup_data(Env& env, const std::string& dest, std::int64_t wait_ms) {
  const ProgramState& st = env.st;
  if (upgrade_pending(st) || file_exists(st.data_file(kSaveFile)))
    return make_error(ErrorCode::Invalid, "an interrupted upgrade is pending in " + st.MDATAPATH + ": finish it first");
  for (const TableDef& t : board_tables()) {
    if (!file_exists(st.data_file(t.file))) return make_error(ErrorCode::NotFound, "no " + st.data_file(t.file));
    for (const IndexDef& ix : t.indexes)
      if (!file_exists(st.data_file(ix.file))) return make_error(ErrorCode::NotFound, "no " + st.data_file(ix.file));
  }

  std::error_code ec;
  fs::create_directories(dest, ec);
  if (ec || !fs::is_directory(dest, ec)) return make_error(ErrorCode::Io, "cannot make the directory " + dest);
  const std::string began = backup_name(env.clock.now());
  std::string scratch = dest + "/" + kBackupScratchStem + ".XXXXXX";
  if (!::mkdtemp(scratch.data())) return os_error("cannot make a directory in", dest);

  BackupMade made;
  Status filled = fill(env, scratch, wait_ms, made);
  if (filled) match_directory(scratch, st.MDATAPATH);
  for (int k = 1; filled && k < 1000; ++k) {
    const std::string target = dest + "/" + began + (k == 1 ? "" : "-" + std::to_string(k));
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (::rename(scratch.c_str(), target.c_str()) != 0) {
      filled = os_error("cannot rename " + scratch + " to", target);
      break;
    }
    if (Status s = sync_directory(dest); !s) return s.error();
    made.dir = target;
    return made;
  }
  fs::remove_all(scratch, ec);
  if (filled) return make_error(ErrorCode::Io, "no free name for the backup in " + dest);
  return filled.error();
}

}  // namespace tavlex::store
