// The .DBF record file (dBASE III, as Clipper writes it): header, field
// descriptors, fixed-length records with a deleted flag, field encoding, and
// the Clipper lock scheme for records, the whole file, appends and the
// emulated shared/exclusive open. The work areas sit on top of this layer.
//
// File header (32 bytes, little-endian):
//
//   Off  Size  Field
//   0    1     version: 0x03 (dBASE III without memo)
//   1    3     last update: year - 1900, month, day
//   4    4     record count (kept correct; the count in use comes from the
//              file size: (size - header length) / record length)
//   8    2     header length = offset of record 1 = 32 + 32 * fields + 1
//   10   2     record length = 1 (deleted flag) + sum of the field widths
//   12   4     reserved, zero
//   16   4     change stamp: a new random value at every record write and
//              append by this engine, so a reader can tell in one read that
//              nothing changed (other clients leave it alone)
//   20   12    reserved, zero
//
// Field descriptor (32 bytes each from offset 32, then 0x0D):
//
//   Off  Size  Field
//   0    11    name, ASCII, NUL-padded (10 characters at most)
//   11   1     type: C, N, L or D
//   12   4     data address, zero
//   16   1     width (for C the low byte)
//   17   1     decimals for N; for C the high byte of the width
//   18   14    reserved, zero
//
// Records follow the header back to back: byte 0 is the deleted flag (' ' live,
// '*' deleted), then the fields in descriptor order. A 0x1A end mark follows the
// last record; readers tolerate it missing.
//
// Locks (byte ranges, open-file-description locks, see file.h): record n at
// kLockBase + n; the file lock over kFileLockLength bytes from kFileLockStart;
// the header/append lock at kLockBase; a read lock (shared open) or write lock
// (exclusive open) on kShareLockPos, held while the table is open. In shared
// use the header lock also brackets every record write (exclusive) and every
// read of a record another workstation may be writing (shared), so a reader
// never sees half a record. Locks that another workstation holds are waited
// for as the LockWait says, then the call fails with Locked.
//
// Walks read records many at a time (read_walk, prefetch): the records a
// block of the walk needs are read in one read under one shared header lock
// and kept, up to 32 MB, until the walk ends (forget_walk).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/file.h"
#include "store/session.h"
#include "util/date.h"
#include "util/result.h"

namespace tavlex::store {

inline constexpr std::size_t kDbfHeaderSize = 32;
inline constexpr std::size_t kDbfFieldSize = 32;
inline constexpr char kDbfTerminator = 0x0D;
inline constexpr char kDbfEndMark = 0x1A;
inline constexpr std::uint8_t kDbfVersion = 0x03;

// A field with its place in the record (offset counts the deleted flag).
struct DbfField {
  FieldDef def;
  std::uint32_t offset = 0;
};

// Field value encoding: each returns exactly def.width bytes.
std::string encode_c(const FieldDef& def, std::string_view value);  // cut or blank-padded
Result<std::string> encode_n(const FieldDef& def, double value);    // Invalid when too wide
std::string encode_l(bool value);
std::string encode_d(const util::Date& value);
double decode_n(std::string_view bytes);  // blank or unreadable reads as 0
bool decode_l(std::string_view bytes);    // T t Y y are true
util::Date decode_d(std::string_view bytes);

class DbfTable {
 public:
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // Writes a new empty table: header, descriptors, 0x0D, 0x1A. Fails when the
  // file exists or a field is not valid (name, type, width, decimals).
  static Status create(const std::string& path, const std::vector<FieldDef>& fields);

  // Opens a table, reading only the header and the descriptors. InUse when the
  // emulated share mode conflicts with another open (`lockless_reads` and
  // `flock_shares` as NtxOptions says); Corrupt, naming the fault, when the
  // header disagrees with itself or the file.
  static Result<std::unique_ptr<DbfTable>> open(const std::string& path, OpenMode mode, const LockWait* wait = nullptr,
                                                bool lockless_reads = false, bool flock_shares = false);

  const std::string& path() const { return path_; }
  bool exclusive() const { return mode_ == OpenMode::Exclusive; }
  bool read_only() const { return file_.read_only(); }  // the file could be opened for reading only
  const std::vector<DbfField>& fields() const { return fields_; }
  int field_index(std::string_view name) const;  // 0-based, -1 when absent
  std::uint32_t header_len() const { return header_len_; }
  std::uint32_t record_len() const { return record_len_; }
  std::string blank_record() const { return std::string(record_len_, ' '); }

  // The record count from the file size, read under the header lock.
  Result<std::uint32_t> record_count();
  std::uint32_t cached_count() const { return count_; }
  // The count and the change stamp as the header holds them now: one read (on
  // a network file system under the header lock).
  struct Token {
    std::uint32_t count = 0, stamp = 0;
    friend bool operator==(const Token&, const Token&) = default;
  };
  Result<Token> token();
  // The record count the header states, read under the header lock.
  Result<std::uint32_t> header_count();
  // Rewrites the header when its count disagrees with the file size (an append
  // interrupted between its record and its header).
  Status fix_header_count();
  // Whether another workstation holds the record's lock (or the file lock).
  bool locked_elsewhere(std::uint32_t n) const;

  // Record n as a walk sees it: from the records read for the walk, reading a
  // run of them in the walk's direction when it is not there yet.
  Status read_walk(std::uint32_t n, std::string& out, int dir = +1);
  // Record n as the walk read it, without a copy; empty when the walk has not
  // read it (the view lasts until the next read of the walk).
  std::string_view walk_record(std::uint32_t n) const {
    if (n < win_first_ || n >= win_first_ + win_n_) return {};
    return std::string_view(win_).substr(static_cast<std::size_t>(n - win_first_) * record_len_, record_len_);
  }
  // Hands over the walk's records (the first one's number in `first`, 0 when
  // there are none); the walk reads anew afterwards.
  std::string take_walk(std::uint32_t& first) {
    first = win_n_ ? win_first_ : 0;
    std::string out = std::move(win_);
    forget_walk();
    return out;
  }
  // Reads the records from the lowest to the highest of these that the walk
  // has not read yet, in one read under one shared header lock.
  Status prefetch(const std::vector<std::uint32_t>& recnos);
  void forget_walk();

  // Reads record n (1-based) into `out` (record_len bytes). Corrupt when the
  // file ends inside it; NotFound past the last record.
  Status read_record(std::uint32_t n, std::string& out);
  // Writes record n; refused (Locked) unless this handle holds its lock, the
  // file lock, or the table is open exclusively.
  Status write_record(std::uint32_t n, std::string_view rec);
  // Appends a record: header lock, count from the file size, lock the new
  // record, write it with the end mark, rewrite the header, release the header
  // lock. The new record stays locked. Returns its number; Locked when another
  // workstation holds the new record's byte (its file lock).
  Result<std::uint32_t> append(std::string_view rec);

  // Takes back record n, appended by this handle, when it is still the last:
  // the header's count first, then the file cut before it (with its end
  // mark). For an append whose record or index keys could not be written.
  // False, with nothing done, when another record follows it meanwhile.
  Result<bool> take_back(std::uint32_t n);

  bool can_write(std::uint32_t n) const;
  bool lock_record(std::uint32_t n);  // one try, no wait
  bool is_record_locked(std::uint32_t n) const { return flocked_ || locked_.count(n) != 0; }
  void unlock_record(std::uint32_t n);
  bool lock_file();  // one try, no wait; takes over the record locks it covers
  bool file_locked() const { return flocked_; }
  void unlock_all();

  // Exclusive use only: keeps the records for which `keep` is true, writing
  // them to a temporary file in the same directory that replaces the table
  // atomically. `each` is called once per record read.
  Status pack(const std::function<bool(std::uint32_t, std::string_view)>& keep,
              const std::function<void(std::uint32_t)>& each);
  // Exclusive use only: removes every record.
  Status zap();
  // Reads `n` records from record `first` into `out` (n * record_len bytes).
  Status read_records(std::uint32_t first, std::uint32_t n, std::string& out);
  // Calls back with runs of records (the first one's number and the run, laid
  // end to end) until records 1 to `count` have all been seen. A table held
  // exclusively or under the file lock is mapped, not copied.
  Status scan_records(std::uint32_t count, const std::function<void(std::uint32_t, std::string_view)>& each);

  Status sync();

 private:
  DbfTable() = default;
  Status write_header(std::uint32_t count);
  std::string header_bytes(std::uint32_t count);
  std::uint32_t new_stamp();
  Status write_stamp();
  void build_name_table();
  Status load_window(std::uint32_t lo, std::uint32_t hi);

  // Field lookup by name: each name packed upper case into 16 bytes, in an
  // open-addressing table of field index + 1 (0 = empty slot).
  struct PackedName {
    std::uint64_t lo = 0, hi = 0;
    friend bool operator==(const PackedName&, const PackedName&) = default;
  };
  static bool pack_name(std::string_view name, PackedName& out);
  struct NameSlot {
    PackedName name;
    int index = -1;  // -1: empty
  };
  std::vector<NameSlot> name_slots_;
  int name_bits_ = 0;
  struct Hint {
    const char* text = nullptr;
    int index = -1;
  };
  mutable std::array<Hint, 64> hints_{};

  File file_;
  std::string path_;
  OpenMode mode_ = OpenMode::Shared;
  std::string header_;  // the 32 header bytes as read (reserved bytes kept)
  std::vector<DbfField> fields_;
  std::uint32_t header_len_ = 0;
  std::uint32_t record_len_ = 0;
  std::uint32_t count_ = 0;
  std::set<std::uint32_t> locked_;
  bool flocked_ = false;
  const LockWait* wait_ = nullptr;
  bool lockless_ = false;
  bool flock_shares_ = false;
  std::uint32_t stamp_ = 0;
  std::uint64_t stamp_state_ = 0;
  // The walk's records: [win_first_, win_first_ + win_n_) laid end to end.
  std::string win_;
  std::uint32_t win_first_ = 0, win_n_ = 0;
  std::uint32_t per_run_ = 1;  // records a walk in record order reads at a time
};

}  // namespace tavlex::store
