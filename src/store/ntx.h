// Clipper NTX index files: a B-tree of 1024-byte pages whose header keeps the
// key expression text. This layer knows keys and record numbers only; the work
// areas compute the keys from records.
//
// Every operation takes the index lock (shared to read, exclusive to change;
// the byte at 1,000,000,000), re-reads the header and drops its cached pages
// when another process changed the index (version counter, root, free list);
// a change bumps the version counter before the lock is released. A damaged
// file (bad header, page offsets outside the file, a loop, keys out of order)
// gives a Damaged error, never a crash, a hang or a write.
//
// Header (block 0) and page layouts: see the table comments in ntx.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file.h"
#include "util/result.h"

namespace tavlex::store {

struct NtxEntry {
  std::string key;  // exactly key_len bytes
  std::uint32_t recno = 0;
  friend bool operator==(const NtxEntry&, const NtxEntry&) = default;
};

enum class NtxOpen { Shared, Exclusive };

class NtxIndex {
public:
  ~NtxIndex();

  // Opens an index, reading only its header. An exclusive open fails with
  // InUse while another handle has the file open (and a shared open while
  // another handle has it exclusively).
  static Result<std::unique_ptr<NtxIndex>> open(const std::string& path, NtxOpen mode);

  // Writes a new index file (replacing any file of that name) holding the
  // given entries, which need not be sorted: they are sorted by key, equal keys
  // keeping their given order. With no entries the file is 2048 bytes: the
  // header and one empty root page.
  static Status build(const std::string& path, const std::string& key_expression, int key_len, int key_dec,
                      std::vector<NtxEntry> entries);

  const std::string& key_expression() const;  // as stored in the header
  int key_len() const;
  int key_dec() const;

  // The first entry in key order whose key is >= `key`, comparing over
  // min(key.size(), key_len) bytes (so a shorter key is a prefix match); none
  // past the end. Equal keys: the first of them.
  Result<std::optional<NtxEntry>> seek(std::string_view key);
  Result<std::optional<NtxEntry>> first();
  Result<std::optional<NtxEntry>> last();
  // The entry after / before `at` (which must be in the index) in key order.
  // When `at` is no longer in the index (another process removed it), the
  // neighbour of where it would be: after any entries with an equal key, as
  // insert would put it.
  Result<std::optional<NtxEntry>> next(const NtxEntry& at);
  Result<std::optional<NtxEntry>> prev(const NtxEntry& at);

  // Adds an entry after any equal keys; removes one (key and record number must
  // both match; removing an absent entry is not an error). O(log n) page writes.
  Status insert(const NtxEntry& entry);
  Status remove(const NtxEntry& entry);
  // Remove then insert under one lock.
  Status replace(const NtxEntry& old_entry, const NtxEntry& new_entry);

  // Walks the whole tree checking page bounds, counts, key order and loops;
  // calls back with every entry in key order. Damaged on any fault.
  Status verify(const std::function<void(const NtxEntry&)>& each = {});

  Status sync();

private:
  NtxIndex();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The NTX numeric-string form of a number for a key of length `len` with `dec`
// decimals (negative numbers map each digit c to 0x5C - c), e.g. -RecNo().
std::string ntx_numeric_key(double value, int len, int dec);

}  // namespace tavlex::store
