// Clipper NTX index files.
//
// The file is a sequence of 1024-byte blocks. Block 0 is the header; every
// other block is a B-tree page or a free page. Page addresses (root, child
// pointers, free list) are byte offsets in the file, multiples of 1024. All
// integers are little-endian.
//
// Header (block 0):
//
//   Offset  Size  Field
//   ------  ----  -----------------------------------------------------------
//        0     2  type word: 0x0006 (we write it; 0x0003 and Harbour's flag
//                 combinations are accepted on reading)
//        2     2  version counter, +1 (mod 65536) after every write cycle
//        4     4  offset of the root page
//        8     4  offset of the first free page, 0 = none
//       12     2  item size = key length + 8
//       14     2  key length (1..256)
//       16     2  key decimals
//       18     2  MaxKeys: keys per page, (1022 / (keylen + 10)) - 1, made even
//       20     2  half page = MaxKeys / 2
//       22   256  key expression, NUL-padded
//      278     1  unique flag
//      279     1  (unused)
//      280     1  descending flag (we write 0 and do not read descending files)
//      281   743  FOR expression, tag name and unused bytes (zeros)
//
// A write cycle rewrites only bytes 0-11 of the header.
//
// Page:
//
//   Offset          Size               Field
//   --------------  -----------------  ---------------------------------------
//        0                  2          n = number of keys in the page
//        2          2*(MaxKeys+1)      offset table: offset[i] is where item i
//                                      (in key order) sits in the page
//   2*(MaxKeys+2)   (MaxKeys+1)*item   item slots
//
// Item (at page + offset[i]):
//
//   Offset  Size    Field
//   ------  ------  ----------------------------------------------------------
//        0       4  child: page of the keys below this one (0 in a leaf)
//        4       4  record number
//        8  keylen  key bytes
//
// Item n (one past the last key) uses only its child field: the page of the
// keys above key n-1. The tree is a true B-tree: every key appears once, in a
// branch page or in a leaf. A free page keeps the next free page in the child
// field of item 0. We always write the offset table in slot order; readers go
// through it, since other writers rotate it.
//
// A page this engine frees holds no keys, the next free page in the child field
// of item 0 and, 8 bytes into item 0's slot, the 12-byte mark "TVLX-FREEPG"
// followed by 0x01. Only pages with that mark are taken from the free list;
// pages freed by other clients stay where they are.
#include "store/ntx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace tavlex::store {

namespace {

constexpr std::uint32_t kPage = 1024;
constexpr std::size_t kMaxDepth = 32;                // a legal tree in a 4 GB file is far shallower
constexpr std::size_t kMinCachedPages = 1024;        // decoded pages kept between operations, at least
constexpr std::size_t kMaxCachedPages = 32768;       // and at most (the whole of a 32 MB index)
constexpr std::uint64_t kWholeLimit = 16ULL << 20;   // a walk reads an index up to this size in one go
constexpr std::uint64_t kWholeAlways = 64ULL << 10;  // any operation reads an index this small in one go
constexpr std::uint32_t kVirtualBase = 0xF0000000u;  // names of pages made in this write cycle
constexpr std::uint64_t kReadAhead = 16;             // pages a walk over a large index reads at a time
constexpr std::uint16_t kTypeClipper = 0x0006;
constexpr std::uint16_t kTypeLargeFile = 0x0200;
constexpr std::uint16_t kTypeCompound = 0x8000;
constexpr std::size_t kExprLen = 256;
constexpr unsigned char kFreeMark[12] = {'T', 'V', 'L', 'X', '-', 'F', 'R', 'E', 'E', 'P', 'G', 0x01};

bool is_virtual(std::uint32_t off) { return off >= kVirtualBase; }

std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Unsigned byte comparison over the shorter of the two lengths: a shorter
// search key matches every stored key that starts with it.
int compare_prefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0;
  return std::memcmp(a.data(), b.data(), n);
}

int harbour_max_keys(int key_len) {
  int max_keys = (static_cast<int>(kPage) - 2) / (key_len + 10) - 1;
  if (max_keys > 2 && (max_keys & 1)) --max_keys;
  return max_keys;
}

bool type_word_ok(std::uint16_t type) { return (type & ~0x87FF) == 0 && ((type & 6) == 6 || type == 3); }

struct Item {
  std::uint32_t child = 0;
  std::uint32_t recno = 0;
  std::string key;
};

// A decoded page: items in key order and the child right of the last key.
struct Page {
  std::vector<Item> items;
  std::uint32_t right = 0;
  bool leaf = true;

  std::size_t n() const { return items.size(); }
  std::uint32_t child(std::size_t i) const { return i < items.size() ? items[i].child : right; }
  void set_child(std::size_t i, std::uint32_t off) {
    if (i < items.size())
      items[i].child = off;
    else
      right = off;
  }
};

using Header = NtxToken;

// Decoded pages by their offset: a slot per page for the first 16 MB of the
// file (a look-up is an index, not a hash), a hash table beyond.
class PageCache {
 public:
  Page* find(std::uint32_t off) const {
    const std::size_t i = off / kPage;
    if (i < kSlots) return i < slots_.size() ? slots_[i].get() : nullptr;
    auto it = far_.find(off);
    return it == far_.end() ? nullptr : it->second.get();
  }
  Page* put(std::uint32_t off, Page&& p) {
    const std::size_t i = off / kPage;
    std::unique_ptr<Page>* slot;
    if (i < kSlots) {
      if (i >= slots_.size()) slots_.resize(std::max<std::size_t>(i + 1, slots_.size() * 2));
      slot = &slots_[i];
    } else {
      slot = &far_[off];
    }
    if (!*slot) {
      *slot = std::make_unique<Page>(std::move(p));
      ++count_;
    } else {
      **slot = std::move(p);
    }
    return slot->get();
  }
  void erase(std::uint32_t off) {
    const std::size_t i = off / kPage;
    if (i < kSlots) {
      if (i < slots_.size() && slots_[i]) {
        slots_[i].reset();
        --count_;
      }
    } else if (far_.erase(off)) {
      --count_;
    }
  }
  void clear() {
    slots_.clear();
    far_.clear();
    count_ = 0;
  }
  std::size_t size() const { return count_; }

 private:
  static constexpr std::size_t kSlots = 16384;
  std::vector<std::unique_ptr<Page>> slots_;
  std::unordered_map<std::uint32_t, std::unique_ptr<Page>> far_;
  std::size_t count_ = 0;
};

Header parse_header(const unsigned char* b) { return Header{get16(b), get16(b + 2), get32(b + 4), get32(b + 8)}; }

void header_bytes(const Header& h, unsigned char* b) {
  put16(b, h.type);
  put16(b + 2, h.version);
  put32(b + 4, h.root);
  put32(b + 8, h.free);
}

// One level of a position in the tree: a page and a slot. In the page that
// holds the current entry the slot is that entry; above it the slot is the
// child that was followed (child i lies left of key i).
struct Frame {
  std::uint32_t off;
  int slot;
};
using Path = std::vector<Frame>;

// Raised inside an operation that may not read the file: the page it needs is
// not cached, so the operation runs again under the index lock.
constexpr ErrorCode kMissCode = ErrorCode::Io;
const char* const kMissMessage = "(page not cached)";

}  // namespace

struct NtxIndex::Impl {
  File file;
  std::string filename;
  std::string expression;
  int key_len = 0;
  int key_dec = 0;
  int max_keys = 0;
  std::size_t half = 0;
  std::size_t item_size = 0;
  const LockWait* wait = &default_lock_wait();
  bool lockless = false;

  Header hdr;
  bool hdr_valid = false;
  std::uint64_t file_size = 0;       // as seen under the current header
  std::vector<unsigned char> image;  // the whole file, when `whole`
  bool whole = false;
  std::vector<unsigned char> ahead;  // pages read ahead by a walk, from ahead_off
  std::uint64_t ahead_off = 0;
  PageCache cache;
  std::size_t cache_limit = kMinCachedPages;
  bool no_io = false;    // the current operation runs without the lock
  bool missed = false;   // ... and needed a page that is not cached
  bool walking = false;  // the current operation walks many entries

  // The write cycle: changed copies of live pages (by their offset) and new
  // pages (by virtual names), pages dropped from the tree, each page's parent.
  bool writing = false;
  std::unordered_map<std::uint32_t, Page> dirty;
  std::vector<std::uint32_t> released;
  std::unordered_map<std::uint32_t, std::uint32_t> parent_of;
  std::uint32_t next_virtual = kVirtualBase;

  // The position of the entry last returned by a read, kept while the header
  // shows no writer since: next/prev/scan from that entry step from here
  // instead of searching from the root.
  Path cursor;
  std::optional<NtxEntry> cursor_at;
  Path scratch;  // a path for one operation, kept to save its allocation

  Error damaged(const std::string& what) const {
    return make_error(ErrorCode::Damaged, "index " + filename + " is damaged: " + what);
  }
  static bool is_miss(const Error& e) { return e.code == kMissCode && e.message == kMissMessage; }

  bool valid_off(std::uint64_t off) const { return off >= kPage && off % kPage == 0 && off + kPage <= file_size; }
  std::uint64_t walk_limit() const { return file_size / kPage * static_cast<std::uint64_t>(max_keys + 1) + 1; }

  void drop_cache() {
    cache.clear();
    ahead.clear();
    image.clear();
    image.shrink_to_fit();
    whole = false;
    cursor_at.reset();
  }

  // --- header and locks ---------------------------------------------------

  Status check_header(const Header& h) const {
    if (!type_word_ok(h.type)) return damaged("bad signature word " + std::to_string(h.type));
    if (h.type & (kTypeLargeFile | kTypeCompound))
      return make_error(ErrorCode::Unsupported, "index " + filename + ": large-file or compound NTX layout");
    if (!valid_off(h.root)) return damaged("root page offset " + std::to_string(h.root) + " outside the file");
    if (h.free != 0 && !valid_off(h.free))
      return damaged("free-list offset " + std::to_string(h.free) + " outside the file");
    return {};
  }

  // Re-reads bytes 0-11 under the index lock; drops the cached pages and the
  // cursor when another writer has been at work. The file size is re-read
  // when the header changed (a writer that grows the file always changes the
  // header) or when the caller is about to write.
  Status refresh(bool need_size) {
    unsigned char b[12] = {};
    auto got = file.read_some_at(0, b, sizeof b);
    if (!got) return got.error();
    const Header h = parse_header(b);
    const bool same = hdr_valid && *got == sizeof b && h == hdr;
    if (!same) {
      hdr_valid = false;
      drop_cache();
    } else if (cache.size() > cache_limit) {
      cache.clear();
    }
    if (!same || need_size) {
      auto size = file.size();
      if (!size) return size.error();
      if (*size < file_size && whole) drop_cache();
      file_size = *size;
      cache_limit = std::clamp<std::size_t>(file_size / kPage + 16, kMinCachedPages, kMaxCachedPages);
    }
    if (file_size < kPage || *got < sizeof b) return damaged("file shorter than its header");
    if (!same)
      if (auto s = check_header(h); !s) return s;
    hdr = h;
    hdr_valid = true;
    return {};
  }

  class Lock {
   public:
    explicit Lock(Impl& im) : im_(im) {}
    ~Lock() {
      if (held_) im_.file.unlock(kLockBase, 1);
    }
    Status take(LockKind kind) {
      if (kind == LockKind::Exclusive && im_.file.read_only())
        return make_error(ErrorCode::Denied, "index " + im_.filename + " can only be read here");
      if (auto s = im_.file.lock(kLockBase, 1, kind, *im_.wait); !s) return s;
      held_ = true;
      return im_.refresh(kind == LockKind::Exclusive);
    }

   private:
    Impl& im_;
    bool held_ = false;
  };

  // Runs a reading operation: without the lock when the header is unchanged
  // and every page it needs is cached, else under the shared lock.
  template <class F>
  auto read_op(F f, bool walk = false) -> decltype(f()) {
    walking = walk;
    if (lockless && hdr_valid && cache.size() > 0) {
      unsigned char b[12];
      auto got = file.read_some_at(0, b, sizeof b);
      if (got && *got == sizeof b && parse_header(b) == hdr) {
        no_io = true;
        missed = false;
        auto r = f();
        no_io = false;
        if (!missed) {
          walking = false;
          return r;
        }
      }
    }
    Lock lock(*this);
    if (auto s = lock.take(LockKind::Shared); !s) {
      walking = false;
      return s.error();
    }
    auto r = f();
    walking = false;
    return r;
  }

  // --- pages ----------------------------------------------------------------

  void encode(const Page& p, unsigned char* buf) const {
    std::memset(buf, 0, kPage);
    put16(buf, static_cast<std::uint32_t>(p.n()));
    const std::size_t base = 2 * (static_cast<std::size_t>(max_keys) + 2);
    for (std::size_t i = 0; i <= static_cast<std::size_t>(max_keys); ++i)
      put16(buf + 2 + 2 * i, static_cast<std::uint32_t>(base + i * item_size));
    for (std::size_t i = 0; i < p.n(); ++i) {
      unsigned char* it = buf + base + i * item_size;
      put32(it, p.items[i].child);
      put32(it + 4, p.items[i].recno);
      std::memcpy(it + 8, p.items[i].key.data(), static_cast<std::size_t>(key_len));
    }
    put32(buf + base + p.n() * item_size, p.right);
  }

  void encode_free(std::uint32_t next, unsigned char* buf) const {
    std::memset(buf, 0, kPage);
    const std::size_t base = 2 * (static_cast<std::size_t>(max_keys) + 2);
    for (std::size_t i = 0; i <= static_cast<std::size_t>(max_keys); ++i)
      put16(buf + 2 + 2 * i, static_cast<std::uint32_t>(base + i * item_size));
    put32(buf + base, next);
    std::memcpy(buf + base + 8, kFreeMark, sizeof kFreeMark);
  }

  Result<Page> decode(const unsigned char* buf, std::uint32_t off) const {
    const std::string where = "page at " + std::to_string(off) + ": ";
    const std::size_t n = get16(buf);
    if (n > static_cast<std::size_t>(max_keys))
      return damaged(where + std::to_string(n) + " keys, more than the " + std::to_string(max_keys) + " a page holds");
    Page p;
    p.items.resize(n);
    std::size_t zero_children = 0;
    for (std::size_t i = 0; i <= n; ++i) {
      const std::size_t at = get16(buf + 2 + 2 * i);
      const std::size_t need = i < n ? item_size : 4;
      if (at < 2 || at + need > kPage)
        return damaged(where + "item offset " + std::to_string(at) + " outside the page");
      const std::uint32_t child = get32(buf + at);
      if (child == 0)
        ++zero_children;
      else if (child == off)
        return damaged(where + "a child pointer points back to the page itself");
      else if (!valid_off(child))
        return damaged(where + "child offset " + std::to_string(child) + " outside the file");
      if (i < n) {
        p.items[i].child = child;
        p.items[i].recno = get32(buf + at + 4);
        p.items[i].key.assign(reinterpret_cast<const char*>(buf + at + 8), static_cast<std::size_t>(key_len));
      } else {
        p.right = child;
      }
    }
    if (zero_children != 0 && zero_children != n + 1) return damaged(where + "mixes leaf and branch pointers");
    p.leaf = zero_children != 0;
    return p;
  }

  // Reads the whole file into the image (one read).
  Status read_whole() {
    image.resize(file_size);
    if (auto s = file.read_at(0, image.data(), image.size()); !s) {
      image.clear();
      return s;
    }
    whole = true;
    return {};
  }

  Status raw_page(std::uint32_t off, unsigned char* buf) {
    if (whole && off + kPage <= image.size()) {
      std::memcpy(buf, image.data() + off, kPage);
      return {};
    }
    if (off >= ahead_off && off + kPage <= ahead_off + ahead.size()) {
      std::memcpy(buf, ahead.data() + (off - ahead_off), kPage);
      return {};
    }
    if (no_io) {
      missed = true;
      return make_error(kMissCode, kMissMessage);
    }
    if (!whole && (file_size <= kWholeAlways || (walking && file_size <= kWholeLimit))) {
      if (auto s = read_whole(); !s) return s;
      std::memcpy(buf, image.data() + off, kPage);
      return {};
    }
    if (walking && !writing) {
      // A walk over a large index: the pages that follow are read with this
      // one (a built index keeps its leaves in key order).
      const std::uint64_t pages = std::min<std::uint64_t>(kReadAhead, (file_size - off) / kPage);
      ahead.resize(static_cast<std::size_t>(pages) * kPage);
      if (auto s = file.read_at(off, ahead.data(), ahead.size()); !s) {
        ahead.clear();
        return s;
      }
      ahead_off = off;
      std::memcpy(buf, ahead.data(), kPage);
      return {};
    }
    return file.read_at(off, buf, kPage);
  }

  Result<const Page*> page(std::uint32_t off) {
    if (writing)
      if (auto it = dirty.find(off); it != dirty.end()) return &it->second;
    if (Page* cached = cache.find(off)) {
      if (!valid_off(off)) return damaged("page offset " + std::to_string(off) + " outside the file");
      return cached;
    }
    if (is_virtual(off) || !valid_off(off)) return damaged("page offset " + std::to_string(off) + " outside the file");
    unsigned char buf[kPage];
    if (auto s = raw_page(off, buf); !s) return s.error();
    auto p = decode(buf, off);
    if (!p) return p.error();
    return cache.put(off, std::move(*p));
  }

  // --- the write cycle ---------------------------------------------------------

  // The page for changing in this write cycle.
  Result<Page*> mut(std::uint32_t off) {
    if (auto it = dirty.find(off); it != dirty.end()) return &it->second;
    auto p = page(off);
    if (!p) return p.error();
    return &(dirty[off] = **p);
  }

  // A new page; it gets its place in the file when the cycle commits.
  std::uint32_t alloc(Page page, std::uint32_t parent) {
    const std::uint32_t v = next_virtual++;
    dirty[v] = std::move(page);
    parent_of[v] = parent;
    return v;
  }

  void release(std::uint32_t off) {
    dirty.erase(off);
    if (!is_virtual(off)) released.push_back(off);
  }

  template <class F>
  Status write_op(F f) {
    Lock lock(*this);
    if (auto s = lock.take(LockKind::Exclusive); !s) return s;
    cursor_at.reset();  // the tree is about to change under it
    ahead.clear();
    dirty.clear();
    released.clear();
    parent_of.clear();
    next_virtual = kVirtualBase;
    writing = true;
    const Header before = hdr;
    Status s = f();
    if (s) s = commit(before);
    writing = false;
    dirty.clear();
    released.clear();
    parent_of.clear();
    if (!s) {
      hdr = before;
      hdr_valid = false;
      drop_cache();
    }
    return s;
  }

  // Takes up to `n` pages from the free list, each carrying this engine's
  // mark; stops at the first page that does not. Returns the pages and the
  // free list's new head.
  Result<std::pair<std::vector<std::uint32_t>, std::uint32_t>> take_free(std::size_t n,
                                                                         const std::set<std::uint32_t>& in_use) {
    std::vector<std::uint32_t> got;
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t head = hdr.free;
    const std::size_t base = 2 * (static_cast<std::size_t>(max_keys) + 2);
    while (got.size() < n && head != 0) {
      if (!valid_off(head) || !seen.insert(head).second || in_use.count(head) || head == hdr.root) break;
      unsigned char buf[kPage];
      if (auto s = raw_page(head, buf); !s) return s.error();
      if (get16(buf) != 0 || get16(buf + 2) != base || std::memcmp(buf + base + 8, kFreeMark, sizeof kFreeMark) != 0)
        break;
      const std::uint32_t next = get32(buf + base);
      if (next != 0 && !valid_off(next)) break;
      got.push_back(head);
      head = next;
    }
    return std::make_pair(std::move(got), head);
  }

  // Writes `pages` (offset, 1024 bytes each, sorted by offset), one write per
  // run of neighbouring pages; keeps the whole-file image in step.
  Status write_pages(std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>>& pages) {
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<unsigned char> run;
    std::size_t i = 0;
    while (i < pages.size()) {
      std::size_t j = i + 1;
      while (j < pages.size() && pages[j].first == pages[j - 1].first + kPage) ++j;
      run.clear();
      for (std::size_t k = i; k < j; ++k) run.insert(run.end(), pages[k].second.begin(), pages[k].second.end());
      if (auto s = file.write_at(pages[i].first, run.data(), run.size()); !s) return s;
      if (whole) {
        const std::size_t end = pages[i].first + run.size();
        if (image.size() < end) image.resize(end);
        std::memcpy(image.data() + pages[i].first, run.data(), run.size());
      }
      i = j;
    }
    return {};
  }

  Status write_header(const Header& h) {
    unsigned char b[12];
    header_bytes(h, b);
    if (auto s = file.write_at(0, b, sizeof b); !s) return s;
    if (whole && image.size() >= sizeof b) std::memcpy(image.data(), b, sizeof b);
    return {};
  }

  // Copy on write: every live page changed in this cycle, and every ancestor
  // of one, gets a new place; new pages get theirs; then the header switches
  // to the new root and the old places are freed.
  Status commit(const Header& before) {
    if (dirty.empty() && released.empty()) return {};
    // One page changed and nothing else (a key added to or taken from a leaf
    // that has room): the header first, so that every cached copy is dropped,
    // then the page in place, in one write that a kill cannot tear.
    if (released.empty() && dirty.size() == 1 && !is_virtual(dirty.begin()->first) && hdr.root == before.root) {
      auto& [off, p] = *dirty.begin();
      std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> one;
      one.emplace_back(off, std::vector<unsigned char>(kPage));
      encode(p, one.back().second.data());
      Header h = hdr;
      h.version = static_cast<std::uint16_t>(hdr.version + 1);
      if (auto s = write_header(h); !s) return s;
      hdr = h;
      if (auto s = write_pages(one); !s) return s;
      cache.put(off, std::move(p));
      return {};
    }
    // The live pages to move: those changed and their ancestors. A page's
    // parent is the changed page that now lists it; a page whose parent did
    // not change is still where the path down to it found it.
    std::unordered_map<std::uint32_t, std::uint32_t> listed_by;
    for (const auto& [off, p] : dirty)
      if (!p.leaf)
        for (std::size_t i = 0; i <= p.n(); ++i) listed_by[p.child(i)] = off;
    std::set<std::uint32_t> moved;
    std::vector<std::uint32_t> work;
    for (const auto& [off, p] : dirty)
      if (!is_virtual(off)) work.push_back(off);
    while (!work.empty()) {
      const std::uint32_t r = work.back();
      work.pop_back();
      if (!moved.insert(r).second) continue;
      if (r == hdr.root) continue;
      std::uint32_t parent = 0;
      if (auto up = listed_by.find(r); up != listed_by.end())
        parent = up->second;
      else if (auto was = parent_of.find(r); was != parent_of.end())
        parent = was->second;
      else
        return damaged("lost the parent of page " + std::to_string(r));
      auto pp = mut(parent);
      if (!pp) return pp.error();
      bool refers = false;
      for (std::size_t i = 0; i <= (*pp)->n(); ++i) refers = refers || (*pp)->child(i) == r;
      if (!refers) return damaged("page " + std::to_string(parent) + " lost its child " + std::to_string(r));
      if (!is_virtual(parent)) work.push_back(parent);
    }
    std::vector<std::uint32_t> fresh;
    for (const auto& [off, p] : dirty)
      if (is_virtual(off)) fresh.push_back(off);
    std::sort(fresh.begin(), fresh.end());

    // Places: marked pages from the free list first, then the end of the file.
    const std::size_t needed = moved.size() + fresh.size();
    std::set<std::uint32_t> in_use(moved.begin(), moved.end());
    for (std::uint32_t r : released) in_use.insert(r);
    auto taken = take_free(needed, in_use);
    if (!taken) return taken.error();
    // (Named, not a structured binding: the lambda below uses it, which clang 14 refuses.)
    const std::vector<std::uint32_t>& from_free = taken->first;
    const std::uint32_t free_head = taken->second;
    std::uint64_t end = (file_size + kPage - 1) / kPage * kPage;
    std::unordered_map<std::uint32_t, std::uint32_t> place;
    std::size_t next_free = 0;
    auto next_place = [&]() -> Result<std::uint32_t> {
      if (next_free < from_free.size()) return from_free[next_free++];
      if (end + kPage > kVirtualBase) return make_error(ErrorCode::Io, "index " + filename + " is full");
      const auto off = static_cast<std::uint32_t>(end);
      end += kPage;
      return off;
    };
    for (std::uint32_t r : moved) {
      auto p = next_place();
      if (!p) return p.error();
      place[r] = *p;
    }
    for (std::uint32_t v : fresh) {
      auto p = next_place();
      if (!p) return p.error();
      place[v] = *p;
    }
    auto where = [&](std::uint32_t off) {
      auto it = place.find(off);
      return it == place.end() ? off : it->second;
    };
    std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> out;
    std::vector<std::pair<std::uint32_t, Page>> now_cached;
    for (auto& [off, p] : dirty) {
      for (auto& it : p.items) it.child = where(it.child);
      p.right = where(p.right);
      const std::uint32_t at = where(off);
      if (is_virtual(at)) return damaged("a page was left without a place");
      std::vector<unsigned char> bytes(kPage);
      encode(p, bytes.data());
      out.emplace_back(at, std::move(bytes));
      now_cached.emplace_back(at, std::move(p));
    }
    const std::uint32_t new_root = where(hdr.root);
    if (is_virtual(new_root)) return damaged("the new root has no place");

    Header h = hdr;
    h.version = static_cast<std::uint16_t>(hdr.version + 1);
    // 1. Take the pages off the free list before anything is written to them.
    if (!from_free.empty()) {
      Header detach{h.type, h.version, hdr.root, free_head};
      if (auto s = write_header(detach); !s) return s;
      hdr.free = free_head;
    }
    // 2. The new pages, where the old tree does not look.
    if (auto s = write_pages(out); !s) return s;
    file_size = std::max<std::uint64_t>(file_size, end);
    // 3. The switch.
    h.root = new_root;
    h.free = free_head;
    if (auto s = write_header(h); !s) return s;
    hdr = h;
    for (auto& [off, p] : now_cached) cache.put(off, std::move(p));
    // 4. The old places become free pages.
    std::vector<std::uint32_t> freed(moved.begin(), moved.end());
    freed.insert(freed.end(), released.begin(), released.end());
    for (std::uint32_t f : freed) cache.erase(f);
    if (!freed.empty()) {
      std::sort(freed.begin(), freed.end());
      std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> frees;
      for (std::size_t i = 0; i < freed.size(); ++i) {
        std::vector<unsigned char> bytes(kPage);
        encode_free(i + 1 < freed.size() ? freed[i + 1] : free_head, bytes.data());
        frees.emplace_back(freed[i], std::move(bytes));
      }
      if (auto s = write_pages(frees); !s) return s;
      h.free = freed.front();
      if (auto s = write_header(h); !s) return s;
      hdr = h;
    }
    return {};
  }

  // --- positions --------------------------------------------------------------

  Status push(Path& path, std::uint32_t off, int slot) {
    if (path.size() >= kMaxDepth) return damaged("tree deeper than " + std::to_string(kMaxDepth) + " pages");
    for (const Frame& f : path)
      if (f.off == off) return damaged("page " + std::to_string(off) + " is its own descendant");
    if (writing && !path.empty()) parent_of[off] = path.back().off;
    path.push_back({off, slot});
    return {};
  }

  Result<NtxEntry> entry_at(const Path& path) {
    auto p = page(path.back().off);
    if (!p) return p.error();
    const auto slot = static_cast<std::size_t>(path.back().slot);
    if (path.back().slot < 0 || slot >= (*p)->n()) return damaged("position outside its page");
    const Item& it = (*p)->items[slot];
    return NtxEntry{it.key, it.recno};
  }

  // When the leaf slot is past its last key, climbs to the next entry in key
  // order; an empty path is the end.
  Status settle_forward(Path& path) {
    while (!path.empty()) {
      auto p = page(path.back().off);
      if (!p) return p.error();
      if (static_cast<std::size_t>(path.back().slot) < (*p)->n()) return {};
      path.pop_back();
    }
    return {};
  }

  // When the leaf slot is before its first key, climbs to the previous entry.
  Status settle_backward(Path& path) {
    if (path.empty() || path.back().slot >= 0) return {};
    path.pop_back();
    while (!path.empty()) {
      if (path.back().slot > 0) {
        --path.back().slot;
        return {};
      }
      path.pop_back();
    }
    return {};
  }

  // From child `off` down its left (or right) edge to a leaf.
  Status descend_edge(Path& path, std::uint32_t off, bool leftmost) {
    for (;;) {
      auto p = page(off);
      if (!p) return p.error();
      const Page& pg = **p;
      const int slot = leftmost ? 0 : static_cast<int>(pg.n());
      if (auto s = push(path, off, pg.leaf && !leftmost ? slot - 1 : slot); !s) return s;
      if (pg.leaf) return leftmost ? settle_forward(path) : settle_backward(path);
      off = pg.child(static_cast<std::size_t>(slot));
    }
  }

  // Descends to the first entry whose key compares >= key (upper = false) or
  // to the insertion point after all equal keys (upper = true).
  Status descend(Path& path, std::string_view key, bool upper) {
    path.clear();
    std::uint32_t off = hdr.root;
    for (;;) {
      auto p = page(off);
      if (!p) return p.error();
      const Page& pg = **p;
      std::size_t lo = 0, hi = pg.n();
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const int c = compare_prefix(pg.items[mid].key, key);
        if (upper ? c <= 0 : c < 0)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (auto s = push(path, off, static_cast<int>(lo)); !s) return s;
      if (pg.leaf) return {};
      off = pg.child(lo);
    }
  }

  Status seek(Path& path, std::string_view key) {
    if (auto s = descend(path, key, false); !s) return s;
    return settle_forward(path);
  }

  Status step_next(Path& path) {
    auto p = page(path.back().off);
    if (!p) return p.error();
    if ((*p)->leaf) {
      ++path.back().slot;
      return settle_forward(path);
    }
    const int slot = ++path.back().slot;
    return descend_edge(path, (*p)->child(static_cast<std::size_t>(slot)), true);
  }

  Status step_prev(Path& path) {
    if (path.empty()) return descend_edge(path, hdr.root, false);
    auto p = page(path.back().off);
    if (!p) return p.error();
    if ((*p)->leaf) {
      --path.back().slot;
      return settle_backward(path);
    }
    return descend_edge(path, (*p)->child(static_cast<std::size_t>(path.back().slot)), false);
  }

  // Positions on the entry itself (found) or on the first entry with a greater
  // key. Equal keys are walked in order, so the cost grows with duplicates.
  Status find_exact(Path& path, const NtxEntry& e, bool& found) {
    found = false;
    if (auto s = seek(path, e.key); !s) return s;
    const std::uint64_t limit = walk_limit();
    for (std::uint64_t steps = 0; !path.empty(); ++steps) {
      if (steps > limit) return damaged("more entries than the file can hold");
      auto cur_r = entry_at(path);
      if (!cur_r) return cur_r.error();
      const NtxEntry& cur = *cur_r;
      if (cur.key != e.key) return {};
      if (cur.recno == e.recno) {
        found = true;
        return {};
      }
      if (auto s = step_next(path); !s) return s;
    }
    return {};
  }

  // Positions on `at`: from the cursor when it is there, else by a search.
  Status find_from(Path& path, const NtxEntry& at, bool& found) {
    if (cursor_at && cursor_at->recno == at.recno && cursor_at->key == at.key) {
      path = cursor;
      found = true;
      return {};
    }
    return find_exact(path, at, found);
  }

  Result<std::optional<NtxEntry>> here(const Path& path) {
    if (path.empty()) return std::optional<NtxEntry>{};
    auto e = entry_at(path);
    if (!e) return e.error();
    return std::optional<NtxEntry>{std::move(*e)};
  }

  Result<std::optional<NtxEntry>> here_and_remember(const Path& path) {
    auto e = here(path);
    if (e && *e) {
      cursor = path;
      cursor_at = **e;
    } else {
      cursor_at.reset();
    }
    return e;
  }

  Status check_key(const NtxEntry& e) const {
    if (e.key.size() != static_cast<std::size_t>(key_len))
      return make_error(ErrorCode::Invalid, "key of " + std::to_string(e.key.size()) + " bytes for index " + filename +
                                                " with key length " + std::to_string(key_len));
    return {};
  }

  Result<NtxScan> scan(const NtxEntry* from, bool forward, std::size_t max) {
    NtxScan out;
    Path path;
    if (!from) {
      if (auto s = descend_edge(path, hdr.root, forward); !s) return s.error();
    } else {
      bool found = false;
      if (auto s = find_from(path, *from, found); !s) return s.error();
      if (forward) {
        if (found)
          if (auto s = step_next(path); !s) return s.error();
      } else {
        if (auto s = step_prev(path); !s) return s.error();
      }
    }
    const std::uint64_t limit = walk_limit();
    Path last;
    for (std::uint64_t steps = 0; !path.empty() && out.entries.size() < max; ++steps) {
      if (steps > limit) return damaged("a walk visits more entries than the file can hold");
      auto p = page(path.back().off);
      if (!p) return p.error();
      const Page& pg = **p;
      int slot = path.back().slot;
      if (slot < 0 || static_cast<std::size_t>(slot) >= pg.n()) return damaged("position outside its page");
      // On a leaf the entries up to its end (or start) are taken in one run.
      const int stop = !pg.leaf ? slot : forward ? static_cast<int>(pg.n()) - 1 : 0;
      for (;;) {
        const Item& it = pg.items[static_cast<std::size_t>(slot)];
        out.entries.push_back(NtxEntry{it.key, it.recno});
        if (slot == stop || out.entries.size() == max) break;
        slot += forward ? 1 : -1;
        ++steps;
      }
      path.back().slot = slot;
      last = path;
      if (out.entries.size() == max) break;
      if (auto s = forward ? step_next(path) : step_prev(path); !s) return s.error();
    }
    if (out.entries.size() < max) {
      out.end = true;
    } else {
      // One step further tells whether the order ends here.
      Path probe = last;
      if (auto s = forward ? step_next(probe) : step_prev(probe); !s) return s.error();
      out.end = probe.empty();
    }
    if (!out.entries.empty()) {
      cursor = last;
      cursor_at = out.entries.back();
    } else {
      cursor_at.reset();
    }
    return out;
  }

  // --- changes ------------------------------------------------------------

  Status insert(const NtxEntry& e) {
    Path path;
    if (auto s = descend(path, e.key, true); !s) return s;
    auto leaf = mut(path.back().off);
    if (!leaf) return leaf.error();
    if (!(*leaf)->leaf) return damaged("descent ended on a branch page");
    (*leaf)->items.insert((*leaf)->items.begin() + path.back().slot, Item{0, e.recno, e.key});
    for (std::size_t level = path.size(); level-- > 0;) {
      auto pr = mut(path[level].off);
      if (!pr) return pr.error();
      Page* p = *pr;
      if (p->n() <= static_cast<std::size_t>(max_keys)) break;
      // Split: the middle key moves up; the left half stays in place.
      const std::size_t mid = p->n() / 2;
      Page right;
      right.leaf = p->leaf;
      right.items.assign(std::make_move_iterator(p->items.begin() + static_cast<std::ptrdiff_t>(mid) + 1),
                         std::make_move_iterator(p->items.end()));
      right.right = p->right;
      Item median = std::move(p->items[mid]);
      p->items.resize(mid);
      p->right = median.child;
      median.child = path[level].off;
      if (level == 0) {
        const std::uint32_t roff = alloc(std::move(right), 0);
        Page top;
        top.leaf = false;
        top.items.push_back(std::move(median));
        top.right = roff;
        const std::uint32_t noff = alloc(std::move(top), 0);
        parent_of[roff] = noff;
        parent_of[path[0].off] = noff;
        hdr.root = noff;
      } else {
        const std::uint32_t parent_off = path[level - 1].off;
        const std::uint32_t roff = alloc(std::move(right), parent_off);
        auto parent = mut(parent_off);
        if (!parent) return parent.error();
        const auto j = static_cast<std::size_t>(path[level - 1].slot);
        if (j > (*parent)->n()) return damaged("position outside its page");
        (*parent)->items.insert((*parent)->items.begin() + static_cast<std::ptrdiff_t>(j), std::move(median));
        (*parent)->set_child(j + 1, roff);
      }
    }
    return {};
  }

  Status remove(const NtxEntry& e) {
    Path path;
    bool found = false;
    if (auto s = find_exact(path, e, found); !s || !found) return s;
    auto p = page(path.back().off);
    if (!p) return p.error();
    if (!(*p)->leaf) {
      // A branch key is replaced by its in-order predecessor from a leaf.
      const std::size_t depth = path.size();
      const Frame at = path.back();
      if (auto s = descend_edge(path, (*p)->child(static_cast<std::size_t>(at.slot)), false); !s) return s;
      if (path.size() <= depth || path[depth - 1].off != at.off) return damaged("empty subtree below a branch key");
      auto pred_r = entry_at(path);
      if (!pred_r) return pred_r.error();
      NtxEntry pred = std::move(*pred_r);
      auto branch = mut(at.off);
      if (!branch) return branch.error();
      Item& it = (*branch)->items[static_cast<std::size_t>(at.slot)];
      it.key = std::move(pred.key);
      it.recno = pred.recno;
    }
    auto leaf = mut(path.back().off);
    if (!leaf) return leaf.error();
    (*leaf)->items.erase((*leaf)->items.begin() + path.back().slot);
    for (std::size_t level = path.size() - 1; level > 0; --level) {
      bool merged = false;
      if (auto s = rebalance(path[level].off, path[level - 1], merged); !s) return s;
      if (!merged) break;
    }
    auto root = page(hdr.root);
    if (!root) return root.error();
    if (!(*root)->leaf && (*root)->n() == 0) {
      const std::uint32_t old = hdr.root;
      hdr.root = (*root)->right;
      release(old);
    }
    return {};
  }

  // Refills an underfull page from a sibling, or merges the two (which takes
  // a key out of the parent: `merged` tells the caller to look there next).
  Status rebalance(std::uint32_t off, const Frame& up, bool& merged) {
    merged = false;
    auto pr = mut(off);
    if (!pr) return pr.error();
    Page* p = *pr;
    if (p->n() >= half) return {};
    auto parent_r = mut(up.off);
    if (!parent_r) return parent_r.error();
    Page* parent = *parent_r;
    const auto s = static_cast<std::size_t>(up.slot);
    if (up.slot < 0 || s > parent->n() || parent->child(s) != off)
      return damaged("parent page " + std::to_string(up.off) + " lost its child");
    Page* left = nullptr;
    Page* right = nullptr;
    if ((s > 0 && parent->child(s - 1) == off) || (s < parent->n() && parent->child(s + 1) == off))
      return damaged("page " + std::to_string(off) + " is listed twice in its parent");
    if (s > 0) {
      const std::uint32_t loff = parent->child(s - 1);
      auto l = mut(loff);
      if (!l) return l.error();
      left = *l;
      parent_of[loff] = up.off;
    }
    if (s < parent->n()) {
      const std::uint32_t roff = parent->child(s + 1);
      auto r = mut(roff);
      if (!r) return r.error();
      right = *r;
      parent_of[roff] = up.off;
    }
    if ((left && left->leaf != p->leaf) || (right && right->leaf != p->leaf))
      return damaged("sibling pages at different depths under page " + std::to_string(up.off));
    if (left && left->n() > half) {
      Item& sep = parent->items[s - 1];
      p->items.insert(p->items.begin(), Item{left->right, sep.recno, std::move(sep.key)});
      Item last = std::move(left->items.back());
      left->items.pop_back();
      left->right = last.child;
      sep.key = std::move(last.key);
      sep.recno = last.recno;
      return {};
    }
    if (right && right->n() > half) {
      Item& sep = parent->items[s];
      p->items.push_back(Item{p->right, sep.recno, std::move(sep.key)});
      Item first = std::move(right->items.front());
      right->items.erase(right->items.begin());
      p->right = first.child;
      sep.key = std::move(first.key);
      sep.recno = first.recno;
      return {};
    }
    if (left) {
      const std::uint32_t loff = parent->child(s - 1);
      Item& sep = parent->items[s - 1];
      left->items.push_back(Item{left->right, sep.recno, std::move(sep.key)});
      for (Item& it : p->items) left->items.push_back(std::move(it));
      left->right = p->right;
      parent->items.erase(parent->items.begin() + static_cast<std::ptrdiff_t>(s) - 1);
      parent->set_child(s - 1, loff);
      release(off);
      merged = true;
    } else if (right) {
      const std::uint32_t roff = parent->child(s + 1);
      Item& sep = parent->items[s];
      p->items.push_back(Item{p->right, sep.recno, std::move(sep.key)});
      for (Item& it : right->items) p->items.push_back(std::move(it));
      p->right = right->right;
      parent->items.erase(parent->items.begin() + static_cast<std::ptrdiff_t>(s));
      parent->set_child(s, off);
      release(roff);
      merged = true;
    }
    return {};
  }

  // --- whole-tree check -------------------------------------------------------

  struct Walk {
    std::unordered_set<std::uint32_t> seen;
    std::optional<std::string> last_key;
    int leaf_depth = -1;
    std::uint64_t count = 0;
  };

  Status walk(std::uint32_t off, int depth, Walk& w, const std::function<void(const NtxEntry&)>& each) {
    if (depth >= static_cast<int>(kMaxDepth))
      return damaged("tree deeper than " + std::to_string(kMaxDepth) + " pages");
    if (!w.seen.insert(off).second) return damaged("page " + std::to_string(off) + " is reached twice");
    auto pr = page(off);
    if (!pr) return pr.error();
    const Page& pg = **pr;
    if (pg.leaf) {
      if (w.leaf_depth < 0) w.leaf_depth = depth;
      if (w.leaf_depth != depth) return damaged("leaves at different depths");
    }
    for (std::size_t i = 0; i <= pg.n(); ++i) {
      if (!pg.leaf)
        if (auto s = walk(pg.child(i), depth + 1, w, each); !s) return s;
      if (i == pg.n()) break;
      const Item& it = pg.items[i];
      if (w.last_key && std::memcmp(w.last_key->data(), it.key.data(), it.key.size()) > 0)
        return damaged("keys out of order in page " + std::to_string(off));
      w.last_key = it.key;
      ++w.count;
      if (each) each(NtxEntry{it.key, it.recno});
    }
    return {};
  }

  Status verify(const std::function<void(const NtxEntry&)>& each) {
    Walk w;
    if (auto s = walk(hdr.root, 0, w, each); !s) return s;
    // The free list: inside the file, outside the tree, no loop.
    std::uint32_t off = hdr.free;
    while (off != 0) {
      if (!valid_off(off)) return damaged("free page " + std::to_string(off) + " outside the file");
      if (!w.seen.insert(off).second) return damaged("free page " + std::to_string(off) + " is in use or listed twice");
      unsigned char buf[kPage];
      if (auto s = raw_page(off, buf); !s) return s;
      const std::size_t at = get16(buf + 2);
      if (at + 4 > kPage) return damaged("free page " + std::to_string(off) + " has a bad offset table");
      off = get32(buf + at);
    }
    return {};
  }
};

// --- building ------------------------------------------------------------------------

namespace {

// The order of the entries by key, equal keys in their given order. Input
// already in order (or in strictly reverse order, as -RecNo() gives it) is
// recognised in one pass.
std::vector<std::uint32_t> sorted_order(const std::string& keys, std::size_t n, std::size_t key_len) {
  std::vector<std::uint32_t> order(n);
  const char* k = keys.data();
  auto cmp = [&](std::size_t a, std::size_t b) { return std::memcmp(k + a * key_len, k + b * key_len, key_len); };
  bool ascending = true, descending = true;
  for (std::size_t i = 1; i < n && (ascending || descending); ++i) {
    const int c = cmp(i - 1, i);
    if (c > 0) ascending = false;
    if (c <= 0) descending = false;
  }
  if (ascending || descending) {
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(ascending ? i : n - 1 - i);
    return order;
  }
  // Most significant byte first radix sort: each pass distributes a bucket
  // by one key byte, keeping the order within each byte value (so equal keys
  // keep their given order); small buckets are finished by insertion sort.
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> tmp(n);
  struct Job {
    std::size_t from, n, depth;
  };
  std::vector<Job> jobs{{0, n, 0}};
  auto byte_at = [&](std::uint32_t e, std::size_t d) { return static_cast<unsigned char>(k[e * key_len + d]); };
  while (!jobs.empty()) {
    Job j = jobs.back();
    jobs.pop_back();
    std::uint32_t* a = order.data() + j.from;
    if (j.n < 32) {
      for (std::size_t i = 1; i < j.n; ++i) {
        const std::uint32_t e = a[i];
        std::size_t m = i;
        while (m > 0 &&
               std::memcmp(k + a[m - 1] * key_len + j.depth, k + e * key_len + j.depth, key_len - j.depth) > 0) {
          a[m] = a[m - 1];
          --m;
        }
        a[m] = e;
      }
      continue;
    }
    if (j.depth >= key_len) continue;  // all equal, already in their given order
    // Bytes every key of the bucket shares are stepped over in one pass (a
    // pass per byte would touch every key once per shared byte).
    {
      const char* first = k + static_cast<std::size_t>(a[0]) * key_len;
      std::size_t common = key_len - j.depth;
      for (std::size_t i = 1; i < j.n && common > 0; ++i) {
        const char* other = k + static_cast<std::size_t>(a[i]) * key_len;
        std::size_t c = 0;
        while (c < common && first[j.depth + c] == other[j.depth + c]) ++c;
        common = c;
      }
      if (common > 0) {
        j.depth += common;
        if (j.depth >= key_len) continue;
      }
    }
    std::size_t count[256] = {};
    for (std::size_t i = 0; i < j.n; ++i) ++count[byte_at(a[i], j.depth)];
    std::size_t start[256];
    std::size_t sum = 0;
    bool one_bucket = false;
    for (int b = 0; b < 256; ++b) {
      if (count[b] == j.n) one_bucket = true;
      start[b] = sum;
      sum += count[b];
    }
    if (!one_bucket) {
      std::size_t fill[256];
      std::memcpy(fill, start, sizeof fill);
      for (std::size_t i = 0; i < j.n; ++i) tmp[fill[byte_at(a[i], j.depth)]++] = a[i];
      std::memcpy(a, tmp.data(), j.n * sizeof *a);
    }
    for (int b = 0; b < 256; ++b)
      if (count[b] > 1) jobs.push_back({j.from + start[b], count[b], j.depth + 1});
  }
  return order;
}

Status check_build_args(int key_len, int key_dec, const std::string& key_expression, const std::string& keys,
                        std::size_t n) {
  if (key_len < 1 || key_len > 256) return make_error(ErrorCode::Invalid, "key length outside 1..256");
  if (key_dec < 0 || key_dec >= key_len) return make_error(ErrorCode::Invalid, "key decimals outside the key");
  if (key_expression.empty() || key_expression.size() >= kExprLen ||
      static_cast<unsigned char>(key_expression[0]) < 0x20)
    return make_error(ErrorCode::Invalid, "key expression must be 1..255 characters");
  if (keys.size() != n * static_cast<std::size_t>(key_len))
    return make_error(ErrorCode::Invalid, std::to_string(keys.size()) + " key bytes for " + std::to_string(n) +
                                              " keys of length " + std::to_string(key_len));
  return {};
}

// Lays out a tree of the sorted entries bottom-up, level by level, in file
// order from `first_off`: the leaves first, the root last. Each level's keys
// are cut into pages of at most MaxKeys keys with one separator between
// neighbours; the separators and the new pages make up the next level. `sink`
// takes the pages in order, in batches.
Result<std::uint32_t> lay_out_tree(const std::string& keys, const std::vector<std::uint32_t>& recnos, int key_len,
                                   int max_keys, std::uint64_t first_off,
                                   const std::function<Status(const std::vector<unsigned char>&)>& sink) {
  const auto klen = static_cast<std::size_t>(key_len);
  const std::size_t item_size = klen + 8;
  const std::size_t base = 2 * (static_cast<std::size_t>(max_keys) + 2);
  std::vector<unsigned char> out;
  std::uint64_t next_off = first_off;
  auto emit = [&](const std::uint32_t* sel, std::size_t n, const std::uint32_t* children) -> Result<std::uint32_t> {
    if (next_off + kPage > kVirtualBase) return make_error(ErrorCode::Invalid, "too many entries for one index");
    const std::size_t at = out.size();
    out.resize(at + kPage, 0);
    unsigned char* buf = out.data() + at;
    put16(buf, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i <= static_cast<std::size_t>(max_keys); ++i)
      put16(buf + 2 + 2 * i, static_cast<std::uint32_t>(base + i * item_size));
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char* it = buf + base + i * item_size;
      put32(it, children ? children[i] : 0);
      put32(it + 4, recnos[sel[i]]);
      std::memcpy(it + 8, keys.data() + static_cast<std::size_t>(sel[i]) * klen, klen);
    }
    put32(buf + base + static_cast<std::size_t>(n) * item_size, children ? children[n] : 0);
    const auto off = static_cast<std::uint32_t>(next_off);
    next_off += kPage;
    if (out.size() >= std::size_t{256} * kPage) {
      if (auto s = sink(out); !s) return s.error();
      out.clear();
    }
    return off;
  };

  std::vector<std::uint32_t> level = sorted_order(keys, recnos.size(), klen);
  std::vector<std::uint32_t> children;  // empty at the leaf level
  std::uint32_t root = 0;
  for (;;) {
    const std::size_t k = level.size();
    const std::size_t slots = k + 1;
    const std::size_t pages = (slots + static_cast<std::size_t>(max_keys)) / (static_cast<std::size_t>(max_keys) + 1);
    if (pages <= 1) {
      auto off = emit(level.data(), k, children.empty() ? nullptr : children.data());
      if (!off) return off.error();
      root = *off;
      break;
    }
    std::vector<std::uint32_t> up_keys, up_children;
    up_keys.reserve(pages - 1);
    up_children.reserve(pages);
    std::size_t ki = 0, ci = 0;
    for (std::size_t j = 0; j < pages; ++j) {
      const std::size_t n = slots / pages + (j < slots % pages ? 1 : 0) - 1;
      auto off = emit(level.data() + ki, n, children.empty() ? nullptr : children.data() + ci);
      if (!off) return off.error();
      up_children.push_back(*off);
      ki += n;
      ci += n + 1;
      if (j + 1 < pages) up_keys.push_back(level[ki++]);
    }
    level = std::move(up_keys);
    children = std::move(up_children);
  }
  if (!out.empty())
    if (auto s = sink(out); !s) return s.error();
  return root;
}

}  // namespace

NtxIndex::NtxIndex() : impl_(std::make_unique<Impl>()) {}

NtxIndex::~NtxIndex() {
  if (impl_ && impl_->file.is_open()) impl_->file.unlock(kShareLockPos, 1);
}

Result<std::unique_ptr<NtxIndex>> NtxIndex::open(const std::string& path, NtxOpen mode, const NtxOptions& options) {
  auto f = File::open(path);
  if (!f) return f.error();
  std::unique_ptr<NtxIndex> ix(new NtxIndex());
  Impl& im = *ix->impl_;
  im.file = std::move(*f);
  im.filename = path;
  if (options.wait) im.wait = options.wait;
  im.lockless = options.lockless_reads;
  if (mode == NtxOpen::Exclusive && im.file.read_only())
    return make_error(ErrorCode::Denied, "index " + path + " can only be read here");
  if (!im.file.try_share(mode == NtxOpen::Exclusive ? LockKind::Exclusive : LockKind::Shared, options.flock_shares))
    return make_error(ErrorCode::InUse, "index " + path + " is in use by another workstation");

  // The header block (its key layout never changes once written), then the
  // size; the header words are checked against the size, and read once more
  // under the lock should they look wrong (a writer may be at them).
  unsigned char h[kPage];
  auto got = im.file.read_some_at(0, h, kPage);
  if (!got) return got.error();
  if (*got < kPage) return im.damaged("file shorter than its 1024-byte header");
  auto size = im.file.size();
  if (!size) return size.error();
  im.file_size = *size;
  im.cache_limit = std::clamp<std::size_t>(im.file_size / kPage + 16, kMinCachedPages, kMaxCachedPages);

  im.key_len = get16(h + 14);
  im.key_dec = get16(h + 16);
  im.max_keys = get16(h + 18);
  im.item_size = get16(h + 12);
  if (im.key_len < 1 || im.key_len > 256)
    return im.damaged("key length " + std::to_string(im.key_len) + " outside 1..256");
  if (im.item_size != static_cast<std::size_t>(im.key_len) + 8)
    return im.damaged("item size " + std::to_string(im.item_size) + " is not the key length + 8");
  if (im.max_keys < 2 || (im.max_keys + 1) * (im.key_len + 10) + 2 > static_cast<int>(kPage))
    return im.damaged("MaxKeys " + std::to_string(im.max_keys) + " does not fit a page with key length " +
                      std::to_string(im.key_len));
  if (h[22] < 0x20) return im.damaged("no key expression");
  if (h[280] != 0) return make_error(ErrorCode::Unsupported, "index " + path + " is descending");
  const auto* expr = reinterpret_cast<const char*>(h + 22);
  im.expression.assign(expr, strnlen(expr, kExprLen));
  im.half = static_cast<std::size_t>(im.max_keys) / 2;

  const Header words = parse_header(h);
  if (im.check_header(words)) {
    im.hdr = words;
    im.hdr_valid = true;
  } else {
    Impl::Lock lock(im);
    if (auto s = lock.take(LockKind::Shared); !s) return s.error();
  }
  return ix;
}

Status NtxIndex::build(const std::string& path, const std::string& key_expression, int key_len, int key_dec,
                       std::vector<NtxEntry> entries) {
  std::string keys;
  std::vector<std::uint32_t> recnos;
  keys.reserve(entries.size() * static_cast<std::size_t>(key_len > 0 ? key_len : 0));
  recnos.reserve(entries.size());
  for (const NtxEntry& e : entries) {
    if (key_len >= 1 && e.key.size() != static_cast<std::size_t>(key_len))
      return make_error(ErrorCode::Invalid,
                        "key of " + std::to_string(e.key.size()) + " bytes for key length " + std::to_string(key_len));
    keys += e.key;
    recnos.push_back(e.recno);
  }
  entries = {};
  return build(path, key_expression, key_len, key_dec, keys, recnos);
}

Status NtxIndex::build(const std::string& path, const std::string& key_expression, int key_len, int key_dec,
                       const std::string& keys, const std::vector<std::uint32_t>& recnos) {
  if (auto s = check_build_args(key_len, key_dec, key_expression, keys, recnos.size()); !s) return s;

  // The old file, if any, is held exclusively while the new one is written
  // beside it and renamed over it, so that an interrupted build leaves the old
  // index whole rather than a file of full length and half its pages.
  File old;
  if (file_exists(path)) {
    auto o = File::open(path);
    if (!o) return o.error();
    old = std::move(*o);
    if (!old.try_share(LockKind::Exclusive, fs_kind(dir_of(path)) == FsKind::Local))
      return make_error(ErrorCode::InUse, "index " + path + " is in use by another workstation");
    if (auto s = old.lock(kLockBase, 1, LockKind::Exclusive); !s) return s;
  }
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  std::string temp;
  auto f = File::create_scratch(dir_of(path), name + ".build", temp);
  if (!f) return f.error();
  File file = std::move(*f);
  // Held while it is written, so that a clean-up by another process leaves it
  // alone; without the lock the write goes on.
  (void)file.try_lock(kShareLockPos, 1, LockKind::Exclusive);
  file.match_mode(old.is_open() ? &old : nullptr);
  struct Cleanup {
    File& old;
    const std::string& temp;
    bool renamed = false;
    ~Cleanup() {
      if (!renamed) (void)erase_file(temp);  // clean-up; a leftover is stale scratch
      if (old.is_open()) {
        old.unlock(kLockBase, 1);
        old.unlock(kShareLockPos, 1);
      }
    }
  } cleanup{old, temp};

  const int max_keys = harbour_max_keys(key_len);
  std::uint64_t written_to = kPage;
  auto sink = [&](const std::vector<unsigned char>& bytes) -> Status {
    if (auto s = file.write_at(written_to, bytes.data(), bytes.size()); !s) return s;
    written_to += bytes.size();
    return {};
  };
  auto root = lay_out_tree(keys, recnos, key_len, max_keys, kPage, sink);
  if (!root) return root.error();

  unsigned char h[kPage] = {};
  put16(h, kTypeClipper);
  put16(h + 2, 1);
  put32(h + 4, *root);
  put32(h + 8, 0);
  put16(h + 12, static_cast<std::uint32_t>(key_len + 8));
  put16(h + 14, static_cast<std::uint32_t>(key_len));
  put16(h + 16, static_cast<std::uint32_t>(key_dec));
  put16(h + 18, static_cast<std::uint32_t>(max_keys));
  put16(h + 20, static_cast<std::uint32_t>(max_keys / 2));
  // The expression is written without its terminating zero: the header is zeroed.
  std::memcpy(h + 22, key_expression.data(), key_expression.size());  // NOLINT(bugprone-not-null-terminated-result)
  if (auto s = file.write_at(0, h, kPage); !s) return s;
  if (auto s = rename_file(temp, path); !s) return s;
  cleanup.renamed = true;
  return {};
}

const std::string& NtxIndex::path() const { return impl_->filename; }
const std::string& NtxIndex::key_expression() const { return impl_->expression; }
int NtxIndex::key_len() const { return impl_->key_len; }
int NtxIndex::key_dec() const { return impl_->key_dec; }

Result<std::optional<NtxEntry>> NtxIndex::seek(std::string_view key) {
  Impl& im = *impl_;
  if (key.size() > static_cast<std::size_t>(im.key_len)) key = key.substr(0, static_cast<std::size_t>(im.key_len));
  return im.read_op([&]() -> Result<std::optional<NtxEntry>> {
    Path& path = im.scratch;
    if (auto s = im.seek(path, key); !s) return s.error();
    return im.here_and_remember(path);
  });
}

Result<std::optional<NtxEntry>> NtxIndex::first() {
  Impl& im = *impl_;
  return im.read_op([&]() -> Result<std::optional<NtxEntry>> {
    Path path;
    if (auto s = im.descend_edge(path, im.hdr.root, true); !s) return s.error();
    return im.here_and_remember(path);
  });
}

Result<std::optional<NtxEntry>> NtxIndex::last() {
  Impl& im = *impl_;
  return im.read_op([&]() -> Result<std::optional<NtxEntry>> {
    Path path;
    if (auto s = im.descend_edge(path, im.hdr.root, false); !s) return s.error();
    return im.here_and_remember(path);
  });
}

Result<std::optional<NtxEntry>> NtxIndex::next(const NtxEntry& at) {
  Impl& im = *impl_;
  if (auto s = im.check_key(at); !s) return s.error();
  return im.read_op([&]() -> Result<std::optional<NtxEntry>> {
    Path path;
    bool found = false;
    if (auto s = im.find_from(path, at, found); !s) return s.error();
    if (found)
      if (auto s = im.step_next(path); !s) return s.error();
    return im.here_and_remember(path);
  });
}

Result<std::optional<NtxEntry>> NtxIndex::prev(const NtxEntry& at) {
  Impl& im = *impl_;
  if (auto s = im.check_key(at); !s) return s.error();
  return im.read_op([&]() -> Result<std::optional<NtxEntry>> {
    Path path;
    bool found = false;
    if (auto s = im.find_from(path, at, found); !s) return s.error();
    if (auto s = im.step_prev(path); !s) return s.error();
    return im.here_and_remember(path);
  });
}

Result<NtxScan> NtxIndex::scan(const NtxEntry* from, bool forward, std::size_t max) {
  Impl& im = *impl_;
  if (from)
    if (auto s = im.check_key(*from); !s) return s.error();
  if (max == 0) return NtxScan{};
  return im.read_op([&]() -> Result<NtxScan> { return im.scan(from, forward, max); }, max >= 16);
}

Status NtxIndex::insert(const NtxEntry& entry) {
  Impl& im = *impl_;
  if (auto s = im.check_key(entry); !s) return s;
  return im.write_op([&] { return im.insert(entry); });
}

Status NtxIndex::remove(const NtxEntry& entry) {
  Impl& im = *impl_;
  if (auto s = im.check_key(entry); !s) return s;
  return im.write_op([&] { return im.remove(entry); });
}

Status NtxIndex::replace(const NtxEntry& old_entry, const NtxEntry& new_entry) {
  Impl& im = *impl_;
  if (auto s = im.check_key(old_entry); !s) return s;
  if (auto s = im.check_key(new_entry); !s) return s;
  return im.write_op([&]() -> Status {
    if (auto s = im.remove(old_entry); !s) return s;
    return im.insert(new_entry);
  });
}

Status NtxIndex::apply(const std::vector<NtxEntry>& removals, const std::vector<NtxEntry>& insertions) {
  Impl& im = *impl_;
  for (const auto& e : removals)
    if (auto s = im.check_key(e); !s) return s;
  for (const auto& e : insertions)
    if (auto s = im.check_key(e); !s) return s;
  if (removals.empty() && insertions.empty()) return {};
  return im.write_op([&]() -> Status {
    for (const auto& e : removals)
      if (auto s = im.remove(e); !s) return s;
    for (const auto& e : insertions)
      if (auto s = im.insert(e); !s) return s;
    return {};
  });
}

Status NtxIndex::rebuild_in_place(const std::string& keys, const std::vector<std::uint32_t>& recnos) {
  Impl& im = *impl_;
  if (auto s = check_build_args(im.key_len, im.key_dec, im.expression, keys, recnos.size()); !s) return s;
  Impl::Lock lock(im);
  if (auto s = lock.take(LockKind::Exclusive); !s) return s;
  im.cursor_at.reset();
  const std::uint64_t first = (im.file_size + kPage - 1) / kPage * kPage;
  std::uint64_t written_to = first;
  auto sink = [&](const std::vector<unsigned char>& bytes) -> Status {
    if (auto s = im.file.write_at(written_to, bytes.data(), bytes.size()); !s) return s;
    written_to += bytes.size();
    return {};
  };
  auto root = lay_out_tree(keys, recnos, im.key_len, im.max_keys, first, sink);
  if (!root) {
    im.hdr_valid = false;
    im.drop_cache();
    return root.error();
  }
  Header h = im.hdr;
  h.version = static_cast<std::uint16_t>(h.version + 1);
  h.root = *root;
  h.free = 0;
  im.drop_cache();
  if (auto s = im.write_header(h); !s) {
    im.hdr_valid = false;
    return s;
  }
  im.hdr = h;
  im.file_size = written_to;
  return {};
}

NtxToken NtxIndex::last_token() const { return impl_->hdr; }

Result<NtxToken> NtxIndex::token() {
  unsigned char b[12];
  auto got = impl_->file.read_some_at(0, b, sizeof b);
  if (!got) return got.error();
  if (*got < sizeof b) return impl_->damaged("file shorter than its header");
  return parse_header(b);
}

Status NtxIndex::verify(const std::function<void(const NtxEntry&)>& each) {
  Impl& im = *impl_;
  return im.read_op([&]() -> Status { return im.verify(each); }, true);
}

Status NtxIndex::sync() { return impl_->file.sync(); }

void ntx_numeric_key_into(double value, int len, int dec, char* out) {
  if (len <= 0) return;
  if (dec < 0) dec = 0;
  const auto ulen = static_cast<std::size_t>(len);
  // Whole numbers without decimals, the usual case (RecNo() and its negation),
  // without going through printf: the digits zero-filled, the sign's place a 0.
  if (dec == 0 && std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    const bool negative = std::signbit(value);  // -0 prints as "-0" too
    auto mag = static_cast<std::uint64_t>(negative ? -value : value);
    char digits[20];
    std::size_t nd = 0;
    do {
      digits[nd++] = static_cast<char>('0' + mag % 10);
      mag /= 10;
    } while (mag != 0);
    if (nd + (negative ? 1 : 0) > ulen) {
      std::memset(out, '*', ulen);
      return;
    }
    std::memset(out, '0', ulen - nd);
    for (std::size_t i = 0; i < nd; ++i) out[ulen - 1 - i] = digits[i];
    const bool nonzero = nd > 1 || digits[0] != '0';
    if (negative && nonzero)
      for (std::size_t i = 0; i < ulen; ++i) out[i] = static_cast<char>(0x5C - out[i]);
    return;
  }
  if (!std::isfinite(value)) {
    std::memset(out, '*', ulen);
    return;
  }
  char buf[512];
  const int need = std::snprintf(buf, sizeof buf, "%*.*f", len, dec, value);
  if (need < 0 || need > len || static_cast<std::size_t>(need) >= sizeof buf) {
    std::memset(out, '*', ulen);
    return;
  }
  std::string_view s(buf, static_cast<std::size_t>(need));
  bool negative = false;
  bool nonzero = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == ' ') c = '0';
    if (c == '-') {
      negative = true;
      c = '0';
    }
    if (c >= '1' && c <= '9') nonzero = true;
    out[i] = c;
  }
  if (negative && nonzero)
    for (std::size_t i = 0; i < ulen; ++i)
      if (out[i] >= '0' && out[i] <= '9') out[i] = static_cast<char>(0x5C - out[i]);
}

std::string ntx_numeric_key(double value, int len, int dec) {
  if (len <= 0) return {};
  std::string key(static_cast<std::size_t>(len), ' ');
  ntx_numeric_key_into(value, len, dec, key.data());
  return key;
}

}  // namespace tavlex::store
