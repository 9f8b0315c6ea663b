/*
 * Checks a table file and its index files, adding one line per problem to `problems` and returning
 * an error only when the table cannot be opened, sized or read. The record count the table reports
 * is compared with the file size and with the raw count stored in bytes 4 to 7 of the header. Each
 * index is opened, its key expression is compiled against the table's fields, the key lengths are
 * compared, and its entries are collected through the index's own verify walk. The entries are
 * then checked against the records: record numbers in range, each record indexed once, and each
 * stored key equal to the key the record gives now.
 */
#include "store/verify.h"

#include <algorithm>

#include "store/dbf.h"
#include "store/file.h"
#include "store/key_expr.h"
#include "store/ntx.h"

namespace tavlex::store {

namespace {

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the header's record count directly, as the little-endian 32-bit number in bytes 4 to 7,
// for example bytes 10 27 00 00 give 10000; 0 when the file cannot be opened or the read fails.
std::uint32_t header_count(const std::string& path) {
  auto f = File::open(path);
  if (!f) return 0;
  unsigned char b[8] = {};
  if (!f->read_at(0, b, sizeof b)) return 0;
  return static_cast<std::uint32_t>(b[4] | b[5] << 8 | b[6] << 16) | static_cast<std::uint32_t>(b[7]) << 24;
}

}  // namespace

Status verify_table(const std::string& table_path, const std::vector<std::string>& index_paths,
                    std::vector<std::string>& problems) {
  const std::string table = base_name(table_path);
  auto opened = DbfTable::open(table_path, OpenMode::Shared);
  if (!opened) return opened.error();
  DbfTable& dbf = **opened;

  auto counted = dbf.record_count();
  if (!counted) return counted.error();
  const std::uint32_t count = *counted;
  auto size = file_size(table_path);
  if (!size) return size.error();
  // After the header come `count` whole records; up to one extra byte is accepted. With a 130-byte
  // header, 50-byte records and 3 records, a 281-byte file leaves a tail of 1 and passes, while a
  // 282-byte file reports 2 bytes.
  const std::uint64_t data = *size - dbf.header_len();
  const std::uint64_t tail = data - std::uint64_t{count} * dbf.record_len();
  if (tail > 1) problems.push_back(table + ": " + std::to_string(tail) + " bytes after the last whole record");
  const std::uint32_t in_header = header_count(table_path);
  if (in_header != count)
    problems.push_back(table + ": the header counts " + std::to_string(in_header) + " records, the file holds " +
                       std::to_string(count));

  for (const std::string& index_path : index_paths) {
    const std::string index = base_name(index_path);
    auto ntx = NtxIndex::open(index_path, NtxOpen::Shared);
    if (!ntx) {
      problems.push_back(index + ": " + ntx.error().message);
      continue;
    }
    auto expr = KeyExpr::compile((*ntx)->key_expression(), dbf.fields());
    if (!expr) {
      problems.push_back(index + ": " + expr.error().message);
      continue;
    }
    if (expr->key_len() != (*ntx)->key_len()) {
      problems.push_back(index + ": key length " + std::to_string((*ntx)->key_len()) + ", its expression gives " +
                         std::to_string(expr->key_len()));
      continue;
    }
    std::vector<NtxEntry> entries;
    // Every entry is copied out during the walk, and the checks below run on that copy; if the
    // walk fails, this index gets one problem line and is skipped.
    Status walked = (*ntx)->verify([&](const NtxEntry& e) { entries.push_back(e); });
    if (!walked) {
      problems.push_back(index + ": " + walked.error().message);
      continue;
    }
    // Every record exactly once, under the key its record gives.
    std::vector<std::uint8_t> seen(count + std::size_t{1}, 0);
    // Only the first ten problems of an index are added; the rest are still counted and summed up
    // in one line at the end.
    std::size_t reported = 0;
    auto report = [&](const std::string& text) {
      if (++reported <= 10) problems.push_back(index + ": " + text);
    };
    for (const NtxEntry& e : entries) {
      // Record numbers start at 1, so slot 0 of `seen` is never used.
      if (e.recno == 0 || e.recno > count) {
        report("entry for record " + std::to_string(e.recno) + ", which the table does not hold");
        continue;
      }
      // A second or later entry for the same record number is reported each time it occurs.
      if (seen[e.recno]++) report("record " + std::to_string(e.recno) + " is indexed more than once");
    }
    // Records are read 4096 at a time into one buffer; for 10000 records the reads start at 1,
    // 4097 and 8193 and take 4096, 4096 and 1808 records.
    constexpr std::uint32_t kChunk = 4096;
    std::string buf;
    std::vector<std::string> keys(count + std::size_t{1});
    for (std::uint32_t first = 1; first <= count; first += kChunk) {
      const std::uint32_t n = std::min(kChunk, count - first + 1);
      Status read = dbf.read_records(first, n, buf);
      // A failed record read ends the whole check with that error, unlike a faulty index, which
      // only adds problem lines.
      if (!read) return read;
      for (std::uint32_t i = 0; i < n; ++i)
        keys[first + i] =
            expr->eval(std::string_view(buf).substr(std::size_t{i} * dbf.record_len(), dbf.record_len()), first + i);
    }
    for (std::uint32_t r = 1; r <= count; ++r)
      if (!seen[r]) report("record " + std::to_string(r) + " is missing");
    // Only in-range entries are compared, because `keys` has a slot only for record numbers 0 to
    // count.
    for (const NtxEntry& e : entries)
      if (e.recno >= 1 && e.recno <= count && keys[e.recno] != e.key)
        report("record " + std::to_string(e.recno) + " is filed under a stale key");
    // For example, 14 counted problems give ten lines plus "4 more problems".
    if (reported > 10) problems.push_back(index + ": " + std::to_string(reported - 10) + " more problems");
  }
  // Success means the check could run; any problems found are in `problems`.
  return {};
}

}  // namespace tavlex::store
