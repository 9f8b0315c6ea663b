// The operating-system layer of the table engine: one open file with
// positioned reads and writes and byte-range locks. Locks are open-file-
// description locks (F_OFD_SETLK): they belong to this open file, so closing
// another handle of the same file never drops them, and two Files of the same
// path in one process exclude each other just as two processes do.
#pragma once

#include <cstdint>
#include <string>

#include "util/result.h"

namespace tavlex::store {

enum class LockKind { Shared, Exclusive };

class File {
public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading and writing.
  static Result<File> open(const std::string& path);
  // Creates a new file; fails when it exists (unless `replace`).
  static Result<File> create(const std::string& path, bool replace = false);

  bool is_open() const { return fd_ >= 0; }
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

  // Byte-range locks. try_lock does not wait; lock waits until granted.
  bool try_lock(std::uint64_t offset, std::uint64_t length, LockKind kind);
  Status lock(std::uint64_t offset, std::uint64_t length, LockKind kind);
  void unlock(std::uint64_t offset, std::uint64_t length);

private:
  int fd_ = -1;
  std::string path_;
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
// never replaces anything.
Status link_file(const std::string& from, const std::string& to);
// Flushes a directory's entries (renames, links, erasures) to the disk.
Status sync_directory(const std::string& dir);

}  // namespace tavlex::store
