// Clipper NTX index files: a B-tree of 1024-byte pages whose header keeps the
// key expression text. This layer knows keys and record numbers only; the work
// areas compute the keys from records.
//
// Reading: every operation re-reads the header words (version counter, root,
// free list) and drops its cached pages when another process changed them.
// Where the file system serves other processes' writes at once (a local disk)
// and every page an operation needs is cached, that one read is all it costs;
// otherwise it takes the index lock (shared; the byte at 1,000,000,000) first,
// as Harbour and Clipper readers do. A whole index up to 16 MB is read in one
// go when it is walked, and kept while nobody changes it.
//
// Writing: under the exclusive index lock, copy on write. The changed pages
// and their ancestors up to the root are written to free pages or to the end
// of the file; then one header write switches the root; then the pages of the
// old path go onto the free list. The tree as the header names it is whole at
// every moment, so a writer killed at any write leaves the old tree or the new
// one (and at worst a few pages that belong to neither). The version counter
// is bumped once per write cycle, so other clients drop their cached pages.
// A page is taken from the free list only when it carries the mark this engine
// writes into the pages it frees, so a damaged free list never hands out a page
// that the tree still uses.
//
// A damaged file (bad header, page offsets outside the file, a loop, keys out
// of order) gives a Damaged error, never a crash, a hang or a write. Every walk
// is bounded by what the file can hold.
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

struct NtxOptions {
  const LockWait* wait = nullptr;  // null: the default wait
  // Other processes' writes show at once (a local disk, SMB): reads may skip
  // the lock when nothing changed. Not on NFS, which serves cached data.
  bool lockless_reads = false;
  // Share modes take flock() locks too, as other xBase clients on Linux do:
  // on local file systems only (elsewhere flock() is a whole-file byte lock).
  bool flock_shares = false;
};

// A run of entries in key order, and whether the order ends after it.
struct NtxScan {
  std::vector<NtxEntry> entries;
  bool end = false;
};

// The header words that change with every write cycle: equal tokens mean the
// tree has not changed in between.
struct NtxToken {
  std::uint16_t type = 0, version = 0;
  std::uint32_t root = 0, free = 0;
  friend bool operator==(const NtxToken&, const NtxToken&) = default;
};

class NtxIndex {
 public:
  ~NtxIndex();

  // Opens an index, reading only its header. An exclusive open fails with
  // InUse while another handle has the file open (and a shared open while
  // another handle has it exclusively).
  static Result<std::unique_ptr<NtxIndex>> open(const std::string& path, NtxOpen mode, const NtxOptions& options = {});

  // Writes a new index file (replacing any file of that name) holding the
  // given entries, which need not be sorted: they are sorted by key, equal keys
  // keeping their given order. With no entries the file is 2048 bytes: the
  // header and one empty root page. The file is written beside the old one
  // under an unpredictable name and renamed over it.
  static Status build(const std::string& path, const std::string& key_expression, int key_len, int key_dec,
                      std::vector<NtxEntry> entries);
  // The same from keys laid end to end (key_len bytes each, keys.size() ==
  // recnos.size() * key_len) with the record number of each.
  static Status build(const std::string& path, const std::string& key_expression, int key_len, int key_dec,
                      const std::string& keys, const std::vector<std::uint32_t>& recnos);

  const std::string& path() const;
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
  // Up to `max` entries following `from` in key order (preceding it, from the
  // nearest, when !forward), all read at one moment; from the first (last)
  // entry when `from` is null. A `from` no longer in the index counts from
  // where it would be, as next and prev do.
  Result<NtxScan> scan(const NtxEntry* from, bool forward, std::size_t max);

  // Adds an entry after any equal keys; removes one (key and record number must
  // both match; removing an absent entry is not an error). O(log n) page writes.
  Status insert(const NtxEntry& entry);
  Status remove(const NtxEntry& entry);
  // Remove then insert under one lock.
  Status replace(const NtxEntry& old_entry, const NtxEntry& new_entry);
  // Removes then inserts the given entries in one write cycle.
  Status apply(const std::vector<NtxEntry>& removals, const std::vector<NtxEntry>& insertions);
  // Replaces the whole tree with one holding exactly these entries (sorted as
  // build sorts them), written after the end of the file and switched to with
  // one header write: usable while other workstations have the index open.
  // The old tree's pages are abandoned, not reused.
  Status rebuild_in_place(const std::string& keys, const std::vector<std::uint32_t>& recnos);

  // The header words as the file holds them now (one read, no lock).
  Result<NtxToken> token();
  // The header words the last operation of this handle went by (no read).
  NtxToken last_token() const;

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
// The same written to out (len bytes).
void ntx_numeric_key_into(double value, int len, int dec, char* out);

}  // namespace tavlex::store
