// The operating-system layer of the table engine: one open file with
// positioned reads and writes and byte-range locks. Locks are open-file-
// description locks (F_OFD_SETLK): they belong to this open file, so closing
// another handle of the same file never drops them, and two Files of the same
// path in one process exclude each other just as two processes do.
//
// Every call this layer makes to the operating system is counted (io_stats),
// so that benchmarks can say how many round trips an operation costs on a
// file server. A fault plan (set_fault, or the TAVLEX_FAULT environment
// variable) makes the n-th call of a kind fail with a given error, or kills the
// process at that call, for the crash and write-failure tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "util/clock.h"
#include "util/result.h"

namespace tavlex::store {

enum class LockKind { Shared, Exclusive };

// Calls made to the operating system by this process's file layer.
struct IoStats {
  std::uint64_t opens = 0;   // open, create, close
  std::uint64_t reads = 0;   // pread
  std::uint64_t writes = 0;  // pwrite, ftruncate
  std::uint64_t locks = 0;   // fcntl lock, unlock and lock tests
  std::uint64_t stats = 0;   // fstat, stat
  std::uint64_t syncs = 0;   // fdatasync, fsync
  std::uint64_t names = 0;   // rename, link, unlink, directory reads
  std::uint64_t total() const { return opens + reads + writes + locks + stats + syncs + names; }
  IoStats operator-(const IoStats& o) const {
    return {opens - o.opens, reads - o.reads, writes - o.writes, locks - o.locks,
            stats - o.stats, syncs - o.syncs, names - o.names};
  }
};
// The process's counts so far.
IoStats io_stats();

// Which calls a fault plan counts.
enum class FaultOp {
  Write,     // pwrite
  Sync,      // fdatasync, fsync
  Rename,    // rename, link
  Lock,      // taking a lock (not unlocking, not testing)
  Mutation,  // anything that changes a file or a name: pwrite, ftruncate, create, rename, link, unlink
  Link,      // link only (a file server that keeps no hard links)
};

// Makes call number `at` (counted from 1 from the moment the plan is set) of
// kind `op` fail with `error` (an errno value such as ENOSPC or EIO) without
// doing it, or every such call with `every`; with `error` 0 the process kills
// itself (SIGKILL) instead, just before the call.
struct FaultPlan {
  FaultOp op = FaultOp::Mutation;
  std::uint64_t at = 0;
  int error = 0;
  bool every = false;
};
void set_fault(const std::optional<FaultPlan>& plan);
// Parses "kill:OP:N" or "fail:OP:N:ERRNO" (OP one of write, sync, rename, lock,
// mutation, link; N a number, or "*" for every call; ERRNO ENOSPC, EIO, ENOLCK,
// EPERM, EXDEV or a number). TAVLEX_FAULT, read once when the first file call
// is made, may hold several plans separated by commas
// ("fail:link:*:EPERM,kill:mutation:7"): each counts its calls, and the first
// plan that a call meets decides.
std::optional<FaultPlan> parse_fault(const std::string& text);
// How many calls the current (first) plan has counted so far.
std::uint64_t fault_count();

// How long a lock that another workstation holds is waited for before the
// operation gives up with a Locked error naming the file: about five seconds,
// like a record lock, polled with pauses that grow from 1 to 200 ms.
struct LockWait {
  util::Clock* clock = nullptr;  // null: the system clock
  std::int64_t limit_ms = 5000;
};
const LockWait& default_lock_wait();
// One pause of a bounded wait: false (without pausing) once `waited` has
// reached the limit; otherwise sleeps `step` ms, adds it to `waited` and grows
// `step` (start it at 1).
bool pause_for_lock(const LockWait& wait, std::int64_t& waited, std::int64_t& step);

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading and writing, or for reading only when
  // writing is not allowed (read_only()). A symbolic link is
  // followed only when it resolves to a file in the same directory as `path`
  // (a link planted in a shared directory never leads elsewhere).
  static Result<File> open(const std::string& path);
  // Creates a new file; fails when the name exists (also as a link). With
  // `replace` an existing regular file is truncated instead.
  static Result<File> create(const std::string& path, bool replace = false);
  // Creates a new file with an unpredictable name "<stem>.XXXXXX" in `dir`,
  // exclusively and never through a link; `path` receives its name.
  static Result<File> create_scratch(const std::string& dir, const std::string& stem, std::string& path);

  // Gives a file made in place of `like` the permissions and group of `like`;
  // a file made new the default permissions, with the group allowed to write
  // when the directory is set-group-ID (a shared folder). Best effort.
  void match_mode(const File* like);

  bool is_open() const { return fd_ >= 0; }
  bool read_only() const { return read_only_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void close();

  // Reads exactly n bytes at offset; fewer available is a Corrupt error.
  Status read_at(std::uint64_t offset, void* buf, std::size_t n) const;
  // Reads up to n bytes; returns how many were read.
  Result<std::size_t> read_some_at(std::uint64_t offset, void* buf, std::size_t n) const;
  Status write_at(std::uint64_t offset, const void* buf, std::size_t n);
  Result<std::uint64_t> size() const;
  Status truncate(std::uint64_t size);
  Status sync();  // flush to the disk (fdatasync)

  // Runs `use` on the first `length` bytes of the file mapped read-only (no
  // copy); false when the file cannot be mapped (the caller reads instead).
  bool with_mapping(std::uint64_t length, const std::function<void(const char*)>& use) const;

  // Byte-range locks. try_lock does not wait; lock waits as `wait` says, then
  // fails with Locked.
  bool try_lock(std::uint64_t offset, std::uint64_t length, LockKind kind);
  Status lock(std::uint64_t offset, std::uint64_t length, LockKind kind, const LockWait& wait = default_lock_wait());
  void unlock(std::uint64_t offset, std::uint64_t length);
  // The emulated share mode of an open: a read (shared) or write (exclusive)
  // lock on the byte at 0x7FFFFFFF, and, where `flock_too` (a local file
  // system), the flock() lock of the same mode that Harbour and other xBase
  // clients on Linux take. False when another open excludes this one.
  bool try_share(LockKind kind, bool flock_too);

  // Whether another open file (in this process or another) holds a lock that
  // would conflict with an exclusive lock on the range. One call, nothing taken.
  // `held_length` (when given) gets the length of the lock found.
  bool locked_elsewhere(std::uint64_t offset, std::uint64_t length, std::uint64_t* held_length = nullptr) const;

 private:
  int fd_ = -1;
  std::string path_;
  bool read_only_ = false;
};

// Clipper's lock offsets (the default "Clipper" scheme): a record lock is one
// byte at 1,000,000,000 + record number; the file lock covers 1,000,000,000
// bytes from 1,000,000,001; the append/header lock and the index lock are the
// byte at 1,000,000,000. Shared and exclusive opens are emulated with a read
// or write lock on the byte at 0x7FFFFFFF.
inline constexpr std::uint64_t kLockBase = 1000000000ULL;
inline constexpr std::uint64_t kFileLockStart = 1000000001ULL;
inline constexpr std::uint64_t kFileLockLength = 1000000000ULL;
inline constexpr std::uint64_t kShareLockPos = 0x7FFFFFFFULL;

// File operations on the data directory.
bool file_exists(const std::string& path);
Result<std::uint64_t> file_size(const std::string& path);
Status rename_file(const std::string& from, const std::string& to);  // atomic replace
Status erase_file(const std::string& path);
// Gives an existing file a second name; fails (Io) when `to` exists, so it
// never replaces anything. Unsupported when the file system keeps no hard
// links (many SMB mounts: EPERM, EOPNOTSUPP, ENOSYS, EXDEV, EMLINK).
Status link_file(const std::string& from, const std::string& to);
// Flushes a directory's entries (renames, links, erasures) to the disk.
Status sync_directory(const std::string& dir);
// The directory part of a path ("." when there is none).
std::string dir_of(const std::string& path);

// What kind of file system holds a path: network file systems serve cached
// data unless a lock is taken, so readers there always lock.
enum class FsKind { Local, Nfs, Smb, Other };
FsKind fs_kind(const std::string& path);

}  // namespace tavlex::store
