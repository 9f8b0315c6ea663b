/*
 * Wraps POSIX file descriptors for the store layer: opening and creating files, positional reads
 * and writes, size, truncation, flushing, read-only mappings, and byte-range locks that belong to
 * the open file description, plus path helpers (exists, size, rename, erase, hard link, directory
 * flush, file system kind). Most system calls bump a counter in g_stats, which io_stats hands out
 * as a copy. Writes, syncs, renames, links, locks and other mutations first ask inject, which
 * applies fault plans loaded once from TAVLEX_FAULT (or replaced through set_fault) and can fail
 * the call with a chosen errno or kill the process. A blocking lock retries through pause_for_lock
 * until the LockWait's limit runs out, then fails with Locked.
 */
#include "store/file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavlex::store {

namespace {

// --- counting and faults ------------------------------------------------------

IoStats g_stats;

// plans and counts run in parallel: counts[i] is how many calls plans[i] has counted so far.
// loaded makes the environment variable be read only on first use.
struct FaultState {
  bool loaded = false;
  std::vector<FaultPlan> plans;
  std::vector<std::uint64_t> counts;
};
FaultState g_fault;

FaultState& faults() {
  if (!g_fault.loaded) {
    g_fault.loaded = true;
    if (const char* env = std::getenv("TAVLEX_FAULT"); env && *env) {
      std::string text = env;
      // Plans are comma-separated. The condition start <= size parses the last piece too; an empty
      // piece, as after a trailing comma, gives fewer than three parts and is dropped, as is any
      // unparseable plan, silently.
      for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        if (auto p = parse_fault(text.substr(start, comma - start))) g_fault.plans.push_back(*p);
        start = comma + 1;
      }
      g_fault.counts.assign(g_fault.plans.size(), 0);
    }
  }
  return g_fault;
}

// Which plans count a call: a plan of the same kind always does. A Link call is also counted by
// Rename and Mutation plans, and Write and Rename calls by Mutation plans. Sync and Lock calls are
// counted only by plans of their own kind.
bool counts(FaultOp planned, FaultOp call) {
  if (planned == call) return true;
  if (call == FaultOp::Link) return planned == FaultOp::Rename || planned == FaultOp::Mutation;
  return planned == FaultOp::Mutation && (call == FaultOp::Write || call == FaultOp::Rename);
}

// Called before every call of a kind a plan may count: true when this call
// must fail (errno set), after killing the process when the plan says so.
// Every plan counts the calls of its kind; the first one due decides.
bool inject(FaultOp call) {
  FaultState& f = faults();
  const FaultPlan* due = nullptr;
  for (std::size_t i = 0; i < f.plans.size(); ++i) {
    const FaultPlan& p = f.plans[i];
    if (!counts(p.op, call)) continue;
    // Every matching plan counts the call, even after an earlier plan is already due, so each
    // count stays exact. Example: a plan with at 3 fires on its third counted call only; a plan
    // with every fires on each one.
    ++f.counts[i];
    if (!due && (p.every || f.counts[i] == p.at)) due = &p;
  }
  if (!due) return false;
  // An error of 0 marks a kill plan. SIGKILL cannot be caught, and pause keeps this thread from
  // going on until the signal arrives.
  if (due->error == 0) {
    ::kill(::getpid(), SIGKILL);
    ::pause();
  }
  errno = due->error;
  return true;
}

// A mutation that is neither a write nor a rename (create, truncate, unlink):
// counted only by a plan for mutations.
bool inject_mutation() { return inject(FaultOp::Mutation); }

Error os_error(const std::string& what, const std::string& path) {
  // errno is taken before strerror and the string building that follow. The code is always Io;
  // ENOSPC and EDQUOT read as "disk full".
  const int e = errno;
  std::string cause = std::strerror(e);
  if (e == ENOSPC || e == EDQUOT) cause = "disk full";
  return make_error(ErrorCode::Io, what + " " + path + ": " + cause);
}

// Open-file-description locks belong to the open file, so two File objects on the same path
// conflict even inside one process. l_pid must be 0 for these commands. EINTR retries; any other
// failure returns false with errno left for the caller.
bool ofd_lock(int fd, int cmd, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  for (;;) {
    ++g_stats.locks;
    if (fcntl(fd, cmd, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

IoStats io_stats() { return g_stats; }

// faults() runs first so that a later first use cannot load the environment's plans over the one
// set here. nullopt leaves no plan, and counts restart at zero.
void set_fault(const std::optional<FaultPlan>& plan) {
  FaultState& f = faults();
  f.plans.clear();
  if (plan) f.plans.push_back(*plan);
  f.counts.assign(f.plans.size(), 0);
}

// The first plan's count, or 0 when there is no plan.
std::uint64_t fault_count() {
  const FaultState& f = faults();
  return f.counts.empty() ? 0 : f.counts.front();
}

// The format is kind:op:at[:error], split at every colon. Example: "kill:write:5" kills on the
// fifth counted write, and "fail:sync:*:EIO" fails every sync with EIO.
std::optional<FaultPlan> parse_fault(const std::string& text) {
  auto parts = [&] {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
      if (c == ':') {
        out.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    out.push_back(cur);
    return out;
  }();
  if (parts.size() < 3) return std::nullopt;
  FaultPlan p;
  const std::string& op = parts[1];
  if (op == "write")
    p.op = FaultOp::Write;
  else if (op == "sync")
    p.op = FaultOp::Sync;
  else if (op == "rename")
    p.op = FaultOp::Rename;
  else if (op == "lock")
    p.op = FaultOp::Lock;
  else if (op == "mutation")
    p.op = FaultOp::Mutation;
  else if (op == "link")
    p.op = FaultOp::Link;
  else
    return std::nullopt;
  if (parts[2] == "*") {
    p.every = true;
  } else {
    char* end = nullptr;
    p.at = std::strtoull(parts[2].c_str(), &end, 10);
    // at must be all digits and positive: "3x" leaves end on 'x', and an empty piece gives 0, so
    // both are rejected.
    if (!end || *end || p.at == 0) return std::nullopt;
  }
  // A kill plan has exactly three parts; error 0 is what inject reads as a kill.
  if (parts[0] == "kill" && parts.size() == 3) {
    p.error = 0;
    return p;
  }
  if (parts[0] != "fail" || parts.size() != 4) return std::nullopt;
  const std::string& e = parts[3];
  if (e == "ENOSPC")
    p.error = ENOSPC;
  else if (e == "EIO")
    p.error = EIO;
  else if (e == "ENOLCK")
    p.error = ENOLCK;
  else if (e == "EPERM")
    p.error = EPERM;
  else if (e == "EXDEV")
    p.error = EXDEV;
  else
    p.error = std::atoi(e.c_str());
  // Unknown names go through atoi, which gives 0 for unreadable text, so they are rejected here
  // along with negative numbers.
  if (p.error <= 0) return std::nullopt;
  return p;
}

const LockWait& default_lock_wait() {
  static const LockWait w;
  return w;
}

// Sleeps step ms, then doubles it, at most 200. Example with limit_ms 1000: sleeps of 1, 2, 4 …
// 128 sum to 255, then 200s reach 455, 655, 855 and 1055, and the next call returns false. The
// last sleep can pass the limit by up to one step. A clock in the LockWait replaces the system
// clock.
bool pause_for_lock(const LockWait& wait, std::int64_t& waited, std::int64_t& step) {
  static util::SystemClock system_clock;
  if (waited >= wait.limit_ms) return false;
  util::Clock& clock = wait.clock ? *wait.clock : system_clock;
  clock.sleep_ms(step);
  waited += step;
  step = std::min<std::int64_t>(step * 2, 200);
  return true;
}

// --- File ------------------------------------------------------------------------

File::~File() { close(); }

// other is left at -1, so its destructor closes nothing.
File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)), read_only_(other.read_only_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor this object holds before it takes the other's.
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    read_only_ = other.read_only_;
    other.fd_ = -1;
  }
  return *this;
}

Result<File> File::open(const std::string& path) {
  // Read and write where allowed; read only where not (a read-only share, or
  // a person without write permission), so that such a person can still look.
  bool read_only = false;
  auto open_path = [&](const char* p) {
    ++g_stats.opens;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, which the branch below handles.
    int fd = ::open(p, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      ++g_stats.opens;
      fd = ::open(p, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      read_only = fd >= 0;
    }
    return fd;
  };
  int fd = open_path(path.c_str());
  if (fd < 0 && errno == ELOOP) {
    // A link: followed only to a file beside it.
    char target[PATH_MAX], dir[PATH_MAX];
    if (!::realpath(path.c_str(), target) || !::realpath(dir_of(path).c_str(), dir))
      return os_error("cannot open", path);
    const std::string t(target), d(dir);
    // The resolved target must lie directly inside the link's resolved directory. With dir /data,
    // /data/x.dbf passes, while /data/sub/x.dbf and /other/x.dbf are refused. path_ keeps the
    // link's own path.
    if (t.size() <= d.size() + 1 || t.compare(0, d.size(), d) != 0 || t[d.size()] != '/' ||
        t.find('/', d.size() + 1) != std::string::npos)
      return make_error(ErrorCode::Denied,
                        "cannot open " + path + ": a symbolic link to " + t + ", outside the data directory");
    fd = open_path(target);
  }
  if (fd < 0) {
    if (errno == ENOENT) return make_error(ErrorCode::NotFound, "no such file: " + path);
    return os_error("cannot open", path);
  }
  File f;
  f.fd_ = fd;
  f.path_ = path;
  f.read_only_ = read_only;
  return f;
}

// With replace, an existing file is truncated and keeps its mode. Without it, O_EXCL makes an
// existing file fail as Invalid, and the new file gets the mode from match_mode.
Result<File> File::create(const std::string& path, bool replace) {
  if (inject_mutation()) return os_error("cannot create", path);
  ++g_stats.opens;
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return make_error(ErrorCode::Invalid, "file exists: " + path);
    return os_error("cannot create", path);
  }
  File f;
  f.fd_ = fd;
  f.path_ = path;
  if (!replace) f.match_mode(nullptr);
  return f;
}

// mkostemp replaces the six X's with a unique suffix and creates the file. path is set only on
// success; an empty dir means the current directory.
Result<File> File::create_scratch(const std::string& dir, const std::string& stem, std::string& path) {
  std::string templ = (dir.empty() ? std::string(".") : dir) + "/" + stem + ".XXXXXX";
  if (inject_mutation()) return os_error("cannot create a scratch file in", dir);
  ++g_stats.opens;
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return os_error("cannot create a scratch file in", dir.empty() ? "." : dir);
  path = templ;
  File f;
  f.fd_ = fd;
  f.path_ = path;
  return f;
}

// With an open model file, copies its permission bits and group. Otherwise it applies 0666 minus
// the umask, adding group read and write when the directory is set-group-ID.
void File::match_mode(const File* like) {
  struct stat st {};
  ++g_stats.stats;
  if (like && like->is_open() && ::fstat(like->fd_, &st) == 0) {
    (void)::fchmod(fd_, st.st_mode & 07777);  // best effort, as the group below
    if (::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Not a member of that group: the directory's group stays.
    }
    return;
  }
  // The umask can only be read by setting it, so it is put back straight away.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = 0666 & ~mask;
  struct stat dir {};
  if (::stat(dir_of(path_).c_str(), &dir) == 0 && (dir.st_mode & S_ISGID)) mode |= S_IRGRP | S_IWGRP;
  (void)::fchmod(fd_, mode);  // best effort: the file is usable with the mode it was made with
}

void File::close() {
  if (fd_ >= 0) {
    ++g_stats.opens;
    ::close(fd_);
  }
  fd_ = -1;
}

// Loops until n bytes are in or pread reports end of file with 0, retrying EINTR. It returns the
// count read, which is short at end of file.
Result<std::size_t> File::read_some_at(std::uint64_t offset, void* buf, std::size_t n) const {
  std::size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ++g_stats.reads;
    const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot read", path_);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

Status File::read_at(std::uint64_t offset, void* buf, std::size_t n) const {
  auto r = read_some_at(offset, buf, n);
  if (!r) return r.error();
  // Example: offset 100, n 50, in a 120-byte file reports "file ends at byte 120, expected 150".
  if (*r != n)
    return make_error(ErrorCode::Corrupt, path_ + ": file ends at byte " + std::to_string(offset + *r) + ", expected " +
                                              std::to_string(offset + n));
  return {};
}

Status File::write_at(std::uint64_t offset, const void* buf, std::size_t n) {
  // A handle opened read-only is refused before any system call or fault plan is consulted.
  if (read_only_) return make_error(ErrorCode::Denied, base_name(path_) + " can only be read here");
  if (inject(FaultOp::Write)) return os_error("cannot write", path_);
  std::size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ++g_stats.writes;
    const ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot write", path_);
    }
    done += static_cast<std::size_t>(r);
  }
  return {};
}

Result<std::uint64_t> File::size() const {
  struct stat st {};
  ++g_stats.stats;
  if (::fstat(fd_, &st) != 0) return os_error("cannot stat", path_);
  return static_cast<std::uint64_t>(st.st_size);
}

Status File::truncate(std::uint64_t size) {
  if (inject_mutation()) return os_error("cannot truncate", path_);
  ++g_stats.writes;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return os_error("cannot truncate", path_);
  return {};
}

Status File::sync() {
  if (inject(FaultOp::Sync)) return os_error("cannot flush", path_);
  ++g_stats.syncs;
  // fdatasync flushes the data and the metadata needed to read it back, such as the size.
  if (::fdatasync(fd_) != 0) return os_error("cannot flush", path_);
  return {};
}

// The byte lock comes first. When the flock that may follow fails or would block, the byte lock is
// released, so a failed attempt holds nothing.
bool File::try_share(LockKind kind, bool flock_too) {
  if (!try_lock(kShareLockPos, 1, kind)) return false;
  if (!flock_too) return true;
  ++g_stats.locks;
  for (;;) {
    if (::flock(fd_, (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
    if (errno != EINTR) break;
  }
  unlock(kShareLockPos, 1);
  return false;
}

bool File::with_mapping(std::uint64_t length, const std::function<void(const char*)>& use) const {
  // mmap rejects a length of zero, so use gets nullptr instead. The mapping is removed as soon as
  // use returns, so use must not keep the pointer. On a failed mmap it returns false without
  // calling use.
  if (length == 0) {
    use(nullptr);
    return true;
  }
  ++g_stats.reads;
  void* at = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, 0);
  if (at == MAP_FAILED) return false;
  use(static_cast<const char*>(at));
  ::munmap(at, static_cast<std::size_t>(length));
  return true;
}

// One attempt: false on a conflict, on any other error, or on an injected fault.
bool File::try_lock(std::uint64_t offset, std::uint64_t length, LockKind kind) {
  if (inject(FaultOp::Lock)) return false;
  return ofd_lock(fd_, F_OFD_SETLK, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length);
}

Status File::lock(std::uint64_t offset, std::uint64_t length, LockKind kind, const LockWait& wait) {
  const short type = kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
  std::int64_t waited = 0, step = 1;
  for (;;) {
    if (inject(FaultOp::Lock)) return os_error("cannot lock", path_);
    if (ofd_lock(fd_, F_OFD_SETLK, type, offset, length)) return {};
    // Only a conflict (EAGAIN or EACCES) waits; any other error fails at once as Io. In the
    // message, 1055 ms waited reads as "1.0 s".
    if (errno != EAGAIN && errno != EACCES) return os_error("cannot lock", path_);
    if (!pause_for_lock(wait, waited, step))
      return make_error(ErrorCode::Locked, base_name(path_) + " is locked by another workstation (waited " +
                                               std::to_string(waited / 1000) + "." +
                                               std::to_string(waited % 1000 / 100) + " s)");
  }
}

void File::unlock(std::uint64_t offset, std::uint64_t length) { ofd_lock(fd_, F_OFD_SETLK, F_UNLCK, offset, length); }

// Probes with a write lock, so any lock another open file description holds on the range reports
// true; this handle's own locks never do. A failed probe reads as not locked.
bool File::locked_elsewhere(std::uint64_t offset, std::uint64_t length, std::uint64_t* held_length) const {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  ++g_stats.locks;
  if (fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
  if (held_length) *held_length = static_cast<std::uint64_t>(fl.l_len);
  return fl.l_type != F_UNLCK;
}

// --- names -----------------------------------------------------------------------------

bool file_exists(const std::string& path) {
  struct stat st {};
  ++g_stats.stats;
  // stat follows symbolic links; only a regular file counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::uint64_t> file_size(const std::string& path) {
  struct stat st {};
  ++g_stats.stats;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return make_error(ErrorCode::NotFound, "no such file: " + path);
    return os_error("cannot stat", path);
  }
  return static_cast<std::uint64_t>(st.st_size);
}

Status rename_file(const std::string& from, const std::string& to) {
  if (inject(FaultOp::Rename)) return os_error("cannot rename " + from + " to", to);
  ++g_stats.names;
  // On POSIX, rename replaces an existing target in one step.
  if (std::rename(from.c_str(), to.c_str()) != 0) return os_error("cannot rename " + from + " to", to);
  return {};
}

Status erase_file(const std::string& path) {
  if (inject_mutation()) return os_error("cannot erase", path);
  ++g_stats.names;
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return make_error(ErrorCode::NotFound, "no such file: " + path);
    return os_error("cannot erase", path);
  }
  return {};
}

Status link_file(const std::string& from, const std::string& to) {
  // An injected fault short-circuits, so no link is made and the call is not counted.
  const bool failed = inject(FaultOp::Link) || (++g_stats.names, ::link(from.c_str(), to.c_str()) != 0);
  if (!failed) return {};
  const int e = errno;
  Error error = os_error("cannot link " + from + " to", to);
  // A file system that keeps no hard links (an SMB share, a FAT disk): the
  // caller may do without.
  if (e == EPERM || e == EOPNOTSUPP || e == ENOTSUP || e == ENOSYS || e == EXDEV || e == EMLINK)
    error.code = ErrorCode::Unsupported;
  return error;
}

Status sync_directory(const std::string& dir) {
  ++g_stats.opens;
  // Flushing a directory makes its entries durable, such as a file just created or renamed in it.
  // An empty dir means ".".
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_error("cannot open directory", dir);
  Status s;
  if (inject(FaultOp::Sync)) {
    s = os_error("cannot flush directory", dir);
  } else {
    ++g_stats.syncs;
    if (::fsync(fd) != 0) s = os_error("cannot flush directory", dir);
  }
  ++g_stats.opens;
  ::close(fd);
  return s;
}

// "a.dbf" gives ".", "/a.dbf" gives "/", and "d/a.dbf" gives "d".
std::string dir_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

FsKind fs_kind(const std::string& path) {
  struct statfs sf {};
  ++g_stats.stats;
  // A path that statfs cannot read counts as Other, as does any unlisted file system type.
  if (::statfs(path.c_str(), &sf) != 0) return FsKind::Other;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case NFS_SUPER_MAGIC:
      return FsKind::Nfs;
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL:  // cifs
    case 0xFE534D42UL:  // smb2
      return FsKind::Smb;
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case 0x2FC12FC1UL:  // zfs
    case F2FS_SUPER_MAGIC:
    case 0x4d44UL:  // vfat
      return FsKind::Local;
    default:
      return FsKind::Other;
  }
}

}  // namespace tavlex::store
