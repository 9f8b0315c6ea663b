// Opens the fuzz input as an NTX index and walks it every way a reader can:
// verify, seeks, next/prev and scans in both directions; then as the order of
// a table: go_top/go_bottom, skips both ways, turns and seeks; then one
// change. Any input must end in an answer or an error, never a crash or a
// hang: a walk longer than the file can hold entries (or, through a table,
// records) is an endless walk and a failure, and so is a record visited twice
// by one walk in one direction.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "store/ntx.h"
#include "store/session.h"

using namespace tavlex::store;

namespace {

constexpr std::uint32_t kRecords = 150;  // more than the seeds' record numbers

const std::string& temp_dir() {
  static const std::string dir = [] {
    char d[] = "/tmp/ntx-fuzz-XXXXXX";
    if (!mkdtemp(d)) std::abort();
    return std::string(d);
  }();
  return dir;
}

[[noreturn]] void endless(const char* walk) {
  std::fprintf(stderr, "endless walk: %s\n", walk);
  std::abort();
}

// A table with the field the seeds' key "UPPER(NAME)" needs, NAME as wide as
// the key, made once per key length, whose names are the keys the seeds hold
// (see make_ntx_seeds.sh), every seventh record deleted.
std::string table_for(int key_len) {
  static std::map<int, std::string> made;
  if (auto it = made.find(key_len); it != made.end()) return it->second;
  const std::string path = temp_dir() + "/T" + std::to_string(key_len) + ".DB";
  Session db;
  if (!Session::create_table(path, {{"NAME", FieldType::Character, key_len}}).ok()) std::abort();
  if (!db.use(path, "T", OpenMode::Exclusive)) std::abort();
  for (std::uint32_t r = 1; r <= kRecords; ++r) {
    if (!db.append_blank()) std::abort();
    std::string name(static_cast<std::size_t>(key_len), ' ');
    for (int j = 0; j < key_len; ++j)
      name[static_cast<std::size_t>(j)] =
          static_cast<char>('A' + ((r - 1) * 7 + static_cast<std::uint32_t>(j) * 3) % 26);
    (void)db.put_c("NAME", name);
    if (r % 7 == 0) (void)db.delete_record();
  }
  db.close_all();
  return made[key_len] = path;
}

// Walks the open order from where it stands with skip(step) until the end,
// failing when it takes more steps than the table has records or comes to a
// record twice.
void walk_on(Session& db, int step, const char* what) {
  std::set<std::uint32_t> seen;
  for (std::uint32_t n = 0; !(step > 0 ? db.eof() : db.bof()); ++n) {
    if (n > kRecords) endless(what);
    if (!db.eof() && !seen.insert(db.recno()).second) {
      std::fprintf(stderr, "record %u visited twice\n", db.recno());
      endless(what);
    }
    db.skip(step);
  }
}

void walk_index(NtxIndex& ix, std::uint64_t bound) {
  (void)ix.verify([](const NtxEntry&) {});
  const auto len = static_cast<std::size_t>(ix.key_len());
  for (char c : {'\0', 'A', 'M', '\xff'}) (void)ix.seek(std::string(len, c));
  (void)ix.seek("B");

  std::uint64_t steps = 0;
  for (auto e = ix.first(); e && e->has_value(); e = ix.next(**e))
    if (++steps > bound) endless("next");
  steps = 0;
  for (auto e = ix.last(); e && e->has_value(); e = ix.prev(**e))
    if (++steps > bound) endless("prev");
  for (bool forward : {true, false}) {
    steps = 0;
    std::optional<NtxEntry> from;
    for (;;) {
      auto got = ix.scan(from ? &*from : nullptr, forward, 7);
      if (!got || got->entries.empty()) break;
      steps += got->entries.size();
      if (steps > bound) endless(forward ? "scan forward" : "scan backward");
      from = got->entries.back();
      if (got->end) break;
    }
  }
}

void walk_table(const std::string& ntx, int key_len) {
  if (key_len < 1 || key_len > 256) return;
  Session db;
  if (!db.use(table_for(key_len), "T", OpenMode::Exclusive)) std::abort();
  if (!db.ord_list_add(ntx).ok()) return;  // a key expression other than the seeds'
  db.go_top();
  walk_on(db, +1, "go_top, skip");
  db.go_bottom();
  walk_on(db, -1, "go_bottom, skip back");
  // A turn part-way, a skip of several, and seeks.
  db.go_top();
  db.skip(3);
  db.skip(-2);
  walk_on(db, -1, "turned back");
  db.go_bottom();
  db.skip(-4);
  db.skip(2);
  walk_on(db, +1, "turned forward");
  for (const char* key : {"", "B", "M", "ZZZ"}) {
    db.seek(key, true);
    walk_on(db, +1, "seek, skip");
  }
  (void)db.take_index_trouble();
  db.close_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = temp_dir() + "/F.NTX";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  int key_len = 0;
  {
    auto opened = NtxIndex::open(path, NtxOpen::Exclusive);
    if (!opened) return 0;
    key_len = (*opened)->key_len();
    // Entries the file can hold: a page holds fewer than 1022 / (key_len + 10).
    const std::uint64_t bound = size / 1024 * (1022 / (static_cast<std::uint64_t>(key_len) + 10) + 1) + 1;
    walk_index(**opened, bound);
  }
  walk_table(path, key_len);

  // A change goes through the write path: allocation, the free list, splits.
  auto opened = NtxIndex::open(path, NtxOpen::Exclusive);
  if (!opened) return 0;
  NtxIndex& ix = **opened;
  const auto len = static_cast<std::size_t>(ix.key_len());
  if (ix.insert({std::string(len, 'K'), 7})) {
    (void)ix.remove({std::string(len, 'K'), 7});
    (void)ix.verify();
  }
  return 0;
}
