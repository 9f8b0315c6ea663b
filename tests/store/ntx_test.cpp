#include "store/ntx.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "support/tempdir.h"

extern char** environ;

namespace tavlex::store {
namespace {

using Model = std::multimap<std::string, std::uint32_t>;

std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Keys over a small alphabet, so that prefixes collide and duplicates occur.
std::string random_key(std::mt19937& rng, int len, int alphabet = 4) {
  std::string k(static_cast<std::size_t>(len), ' ');
  std::uniform_int_distribution<int> d(0, alphabet - 1);
  for (char& c : k) c = static_cast<char>('A' + d(rng));
  return k;
}

std::vector<NtxEntry> all_entries(NtxIndex& ix) {
  std::vector<NtxEntry> out;
  auto s = ix.verify([&](const NtxEntry& e) { out.push_back(e); });
  EXPECT_TRUE(s) << s.error().message;
  return out;
}

std::vector<NtxEntry> model_entries(const Model& m) {
  std::vector<NtxEntry> out;
  for (const auto& [k, r] : m) out.push_back({k, r});
  return out;
}

std::unique_ptr<NtxIndex> open_ok(const std::string& path, NtxOpen mode = NtxOpen::Shared) {
  auto ix = NtxIndex::open(path, mode);
  EXPECT_TRUE(ix) << ix.error().message;
  return ix ? std::move(*ix) : nullptr;
}

// The model's answer to a seek: the first key whose first min(len) bytes are
// >= the search key.
std::optional<NtxEntry> model_seek(const Model& m, const std::string& key) {
  for (const auto& [k, r] : m)
    if (std::memcmp(k.data(), key.data(), std::min(k.size(), key.size())) >= 0) return NtxEntry{k, r};
  return std::nullopt;
}

NtxEntry recno_entry(std::uint32_t r) { return {ntx_numeric_key(-static_cast<double>(r), 10, 0), r}; }

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- build, seek, skip against a model ---------------------------------------

TEST(NtxIndex, BuildSeekAndSkipMatchAModel) {
  test::TempDir dir;
  const std::string path = dir.file("T.NTX");
  std::mt19937 rng(7);
  Model model;
  std::vector<NtxEntry> entries;
  for (std::uint32_t r = 1; r <= 4000; ++r) {
    NtxEntry e{random_key(rng, 12), r};
    model.emplace(e.key, r);
    entries.push_back(e);
  }
  ASSERT_TRUE(NtxIndex::build(path, "UPPER(NAME)", 12, 0, entries));
  auto ix = open_ok(path);
  EXPECT_EQ(ix->key_expression(), "UPPER(NAME)");
  EXPECT_EQ(ix->key_len(), 12);
  EXPECT_EQ(all_entries(*ix), model_entries(model));

  // Forward and backward skipping visits every entry in order.
  std::vector<NtxEntry> fwd, back;
  for (auto e = ix->first().value(); e; e = ix->next(*e).value()) fwd.push_back(*e);
  for (auto e = ix->last().value(); e; e = ix->prev(*e).value()) back.push_back(*e);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(fwd, model_entries(model));
  EXPECT_EQ(back, fwd);

  // Seeks of full keys and of prefixes of every length, present or not.
  for (int i = 0; i < 500; ++i) {
    const std::string probe = random_key(rng, 1 + i % 12);
    auto got = ix->seek(probe);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, model_seek(model, probe)) << probe;
  }
  EXPECT_EQ(ix->seek("").value(), ix->first().value());
  EXPECT_EQ(ix->seek("ZZ").value(), std::nullopt);
}

TEST(NtxIndex, PrefixSeeksAndTrailingBlanks) {
  test::TempDir dir;
  const std::string path = dir.file("N.NTX");
  auto pad = [](std::string s) { return s + std::string(8 - s.size(), ' '); };
  ASSERT_TRUE(NtxIndex::build(path, "NAME", 8, 0,
                              {{pad("APRICOT"), 1}, {pad("APPLE"), 2}, {pad("AP"), 3}, {pad("BANANA"), 4}}));
  auto ix = open_ok(path);
  struct Case {
    std::string probe;
    std::optional<std::uint32_t> recno;
  } cases[] = {
      {"AP", 3},  // the shortest match comes first: "AP      " < "APPLE   "
      {"APP", 2},
      {"APR", 1},
      {"APPLE ", 2},
      {"APPLE X", 1},  // blanks in the probe count
      {"B", 4},
      {"BANANA  TOO LONG", 4},  // cut to the key length
      {"C", std::nullopt},
      {"", 3},
  };
  for (const auto& c : cases) {
    auto got = ix->seek(c.probe);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->has_value() ? std::optional((*got)->recno) : std::nullopt, c.recno) << c.probe;
  }
}

TEST(NtxIndex, EqualKeysStayInInsertionOrder) {
  test::TempDir dir;
  const std::string path = dir.file("D.NTX");
  ASSERT_TRUE(NtxIndex::build(path, "K", 2, 0, {{"BB", 9}, {"AA", 1}, {"BB", 4}, {"BB", 7}}));
  auto ix = open_ok(path);
  ASSERT_TRUE(ix->insert({"BB", 2}));
  ASSERT_TRUE(ix->insert({"AA", 8}));
  auto recnos = [&] {
    std::vector<std::uint32_t> r;
    for (const auto& e : all_entries(*ix)) r.push_back(e.recno);
    return r;
  };
  EXPECT_EQ(recnos(), (std::vector<std::uint32_t>{1, 8, 9, 4, 7, 2}));
  EXPECT_EQ(ix->seek("BB").value()->recno, 9u);
  EXPECT_EQ(ix->next({"BB", 4}).value()->recno, 7u);
  EXPECT_EQ(ix->prev({"BB", 9}).value()->recno, 8u);

  // Removing needs key and record number; an absent entry is no error.
  ASSERT_TRUE(ix->remove({"BB", 4}));
  ASSERT_TRUE(ix->remove({"BB", 5}));
  EXPECT_EQ(recnos(), (std::vector<std::uint32_t>{1, 8, 9, 7, 2}));
  // Skipping from an entry that has gone: the neighbours of where it would be.
  EXPECT_EQ(ix->next({"BB", 4}).value(), std::nullopt);
  EXPECT_EQ(ix->prev({"BB", 4}).value()->recno, 2u);
  EXPECT_EQ(ix->next({"AB", 4}).value()->recno, 9u);
  EXPECT_EQ(ix->prev({"AB", 4}).value()->recno, 8u);
}

// Input already in key order, or in reverse, is taken as it is, but only when
// that keeps equal keys in their given order.
TEST(NtxIndex, BuildKeepsEqualKeysInOrderWhateverTheInputOrder) {
  test::TempDir dir;
  const std::string path = dir.file("O.NTX");
  const struct {
    std::vector<NtxEntry> in;
    std::vector<std::uint32_t> recnos;
  } cases[] = {
      {{{"A", 1}, {"B", 2}, {"B", 3}, {"C", 4}}, {1, 2, 3, 4}}, {{{"C", 1}, {"B", 2}, {"A", 3}}, {3, 2, 1}},
      {{{"C", 1}, {"B", 2}, {"B", 3}, {"A", 4}}, {4, 2, 3, 1}}, {{{"B", 1}, {"B", 2}, {"B", 3}}, {1, 2, 3}},
      {{{"B", 1}, {"A", 2}, {"B", 3}, {"A", 4}}, {2, 4, 1, 3}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(NtxIndex::build(path, "K", 1, 0, c.in));
    auto ix = open_ok(path);
    std::vector<std::uint32_t> got;
    for (const auto& e : all_entries(*ix)) got.push_back(e.recno);
    EXPECT_EQ(got, c.recnos);
  }
  // Long keys equal in their first 8 bytes sort on the rest.
  std::vector<NtxEntry> longs{{"PREFIX00B", 1}, {"PREFIX00A", 2}, {"PREFIX00B", 3}, {"PREFIX00A", 4}};
  ASSERT_TRUE(NtxIndex::build(path, "K", 9, 0, longs));
  std::vector<std::uint32_t> got;
  for (const auto& e : all_entries(*open_ok(path))) got.push_back(e.recno);
  EXPECT_EQ(got, (std::vector<std::uint32_t>{2, 4, 1, 3}));
}

// Random inserts and removals, checked against the model after every batch.
// Key length 256 gives two keys a page and deep trees; 40 gives 18.
class NtxChanges : public ::testing::TestWithParam<int> {};

TEST_P(NtxChanges, RandomBatchesKeepTheTreeSoundAndReusePages) {
  const int key_len = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("C.NTX");
  std::mt19937 rng(static_cast<unsigned>(key_len));
  Model model;
  std::vector<NtxEntry> start;
  std::uint32_t next_recno = 1;
  for (; next_recno <= 300; ++next_recno) {
    start.push_back({random_key(rng, key_len, 6), next_recno});
    model.emplace(start.back().key, next_recno);
  }
  ASSERT_TRUE(NtxIndex::build(path, "KEY", key_len, 0, start));
  auto ix = open_ok(path);

  for (int batch = 0; batch < 30; ++batch) {
    // Grow in the first half, shrink in the second.
    const int insert_pct = batch < 15 ? 65 : 30;
    for (int op = 0; op < 60; ++op) {
      if (model.empty() || static_cast<int>(rng() % 100) < insert_pct) {
        NtxEntry e{random_key(rng, key_len, 6), next_recno++};
        ASSERT_TRUE(ix->insert(e));
        model.emplace(e.key, e.recno);
      } else {
        auto it = std::next(model.begin(), static_cast<long>(rng() % model.size()));
        if (rng() % 3 == 0) {
          // Replace: the entry moves to a new key.
          NtxEntry e{random_key(rng, key_len, 6), it->second};
          ASSERT_TRUE(ix->replace({it->first, it->second}, e));
          model.erase(it);
          model.emplace(e.key, e.recno);
        } else {
          ASSERT_TRUE(ix->remove({it->first, it->second}));
          model.erase(it);
        }
      }
    }
    ASSERT_EQ(all_entries(*ix), model_entries(model)) << "batch " << batch;
  }

  // Emptying the index and filling it again reuses the freed pages.
  for (const auto& [k, r] : model) ASSERT_TRUE(ix->remove({k, r}));
  EXPECT_EQ(ix->first().value(), std::nullopt);
  const auto size = file_size(path).value();
  for (std::uint32_t r = 0; r < 200; ++r) ASSERT_TRUE(ix->insert({random_key(rng, key_len, 6), r}));
  EXPECT_EQ(all_entries(*ix).size(), 200u);
  EXPECT_EQ(file_size(path).value(), size);
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, NtxChanges, ::testing::Values(256, 40, 10));

// --- file format ----------------------------------------------------------------

TEST(NtxIndex, EmptyIndexIsTwoBlocksInClipperLayout) {
  test::TempDir dir;
  const std::string path = dir.file("ACTY.NX");
  ASSERT_TRUE(NtxIndex::build(path, "-RECNO()", 10, 0, {}));
  const auto b = read_bytes(path);
  ASSERT_EQ(b.size(), 2048u);
  const std::vector<unsigned char> head = {0x06, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0x00, 0x12, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x32, 0x00, 0x19, 0x00};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), b.begin()));
  EXPECT_EQ(std::string(b.begin() + 22, b.begin() + 30), "-RECNO()");
  EXPECT_TRUE(std::all_of(b.begin() + 30, b.begin() + 1024, [](unsigned char c) { return c == 0; }));
  EXPECT_EQ(le16(b, 1024), 0);
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(le16(b, 1024 + 2 + 2 * i), 0x68 + 18 * i) << i;
  EXPECT_TRUE(std::all_of(b.begin() + 1024 + 104, b.end(), [](unsigned char c) { return c == 0; }));

  auto ix = open_ok(path);
  EXPECT_EQ(ix->first().value(), std::nullopt);
  EXPECT_EQ(ix->last().value(), std::nullopt);
  EXPECT_EQ(ix->seek("").value(), std::nullopt);
  EXPECT_TRUE(ix->verify());
}

TEST(NtxNumericKey, ClipperEncoding) {
  const struct {
    double value;
    int len, dec;
    const char* key;
  } cases[] = {
      {5, 10, 0, "0000000005"},
      {0, 10, 0, "0000000000"},
      {-1, 10, 0, ",,,,,,,,,+"},
      {-5, 10, 0, ",,,,,,,,,'"},
      {-12, 10, 0, ",,,,,,,,+*"},
      {-999999999, 10, 0, ",#########"},
      {1.5, 6, 2, "001.50"},
      {-1.5, 6, 2, ",,+.',"},
      {12345, 4, 0, "****"},
      // the edges of whole numbers: the sign takes a place, -0 prints as "-0"
      {9999999999.0, 10, 0, "9999999999"},
      {-1000000000, 10, 0, "**********"},
      {-0.0, 1, 0, "*"},
      {-0.0, 3, 0, "000"},
      {2.5, 3, 0, "002"},
      {-7, 2, 0, ",%"},
  };
  for (const auto& c : cases) EXPECT_EQ(ntx_numeric_key(c.value, c.len, c.dec), c.key) << c.value;
}

TEST(NtxIndex, NegatedRecordNumbersOrderNewestFirst) {
  test::TempDir dir;
  const std::string path = dir.file("ERRS.NX");
  std::vector<NtxEntry> entries;
  for (std::uint32_t r = 1; r <= 1500; ++r) entries.push_back(recno_entry(r));
  std::shuffle(entries.begin(), entries.end(), std::mt19937(3));
  ASSERT_TRUE(NtxIndex::build(path, "-RecNo()", 10, 0, entries));
  auto ix = open_ok(path);
  ASSERT_TRUE(ix->insert(recno_entry(1501)));  // a new log record goes to the top
  std::uint32_t expect = 1501;
  for (const auto& e : all_entries(*ix)) EXPECT_EQ(e.recno, expect--);
  EXPECT_EQ(expect, 0u);
  EXPECT_EQ(ix->seek(ntx_numeric_key(-700, 10, 0)).value()->recno, 700u);
}

// --- several handles and processes ------------------------------------------------

TEST(NtxIndex, SecondHandleSeesChangesThroughTheVersionCounter) {
  test::TempDir dir;
  const std::string path = dir.file("S.NTX");
  std::vector<NtxEntry> entries;
  for (std::uint32_t r = 100; r < 2100; ++r) entries.push_back(recno_entry(r));
  ASSERT_TRUE(NtxIndex::build(path, "-RecNo()", 10, 0, entries));
  auto a = open_ok(path);
  auto b = open_ok(path);
  ASSERT_EQ(b->first().value()->recno, 2099u);  // b now has pages cached
  ASSERT_EQ(b->last().value()->recno, 100u);

  const auto version = le16(read_bytes(path), 2);
  ASSERT_TRUE(a->insert(recno_entry(5000)));
  ASSERT_TRUE(a->remove(recno_entry(100)));
  EXPECT_EQ(le16(read_bytes(path), 2), static_cast<std::uint16_t>(version + 2));
  EXPECT_EQ(b->first().value()->recno, 5000u);
  EXPECT_EQ(b->last().value()->recno, 101u);
  ASSERT_TRUE(b->remove(recno_entry(5000)));
  EXPECT_EQ(a->first().value()->recno, 2099u);
  EXPECT_EQ(all_entries(*a).size(), 1999u);
}

// A handle steps on from the entry it last returned without searching again,
// but only while no writer (itself included) has changed the tree since.
TEST(NtxIndex, SkippingFromTheLastPositionSeesEveryWrite) {
  test::TempDir dir;
  const std::string path = dir.file("K.NTX");
  ASSERT_TRUE(NtxIndex::build(path, "K", 2, 0, {{"BB", 1}, {"DD", 2}, {"FF", 3}}));
  auto a = open_ok(path);
  auto b = open_ok(path);
  const NtxEntry bb{"BB", 1}, cc{"CC", 4}, cd{"CD", 5}, dd{"DD", 2};
  // Each change lands before the position, so a stale slot would be off by one.
  ASSERT_EQ(a->first().value(), bb);
  ASSERT_TRUE(b->insert({"AA", 8}));  // another handle
  ASSERT_TRUE(b->insert(cc));
  ASSERT_EQ(a->next(bb).value(), cc);
  ASSERT_TRUE(a->insert({"CA", 7}));  // this handle's own change
  ASSERT_TRUE(a->insert(cd));
  ASSERT_EQ(a->next(cc).value(), cd);
  ASSERT_TRUE(b->remove(cd));  // the entry a stands on goes
  ASSERT_EQ(a->next(cd).value(), dd);
  ASSERT_TRUE(b->insert({"CZ", 6}));
  EXPECT_EQ(a->prev(dd).value(), (NtxEntry{"CZ", 6}));
  // Asked from somewhere else than its position, it searches.
  EXPECT_EQ(a->next(bb).value(), (NtxEntry{"CA", 7}));
  EXPECT_EQ(a->prev({"FF", 3}).value(), dd);
}

TEST(NtxIndex, SharedAndExclusiveOpens) {
  test::TempDir dir;
  const std::string path = dir.file("X.NTX");
  ASSERT_TRUE(NtxIndex::build(path, "K", 4, 0, {{"AAAA", 1}}));
  {
    auto shared = open_ok(path);
    auto excl = NtxIndex::open(path, NtxOpen::Exclusive);
    ASSERT_FALSE(excl);
    EXPECT_EQ(excl.error().code, ErrorCode::InUse);
    auto rebuild = NtxIndex::build(path, "K", 4, 0, {});
    ASSERT_FALSE(rebuild);
    EXPECT_EQ(rebuild.error().code, ErrorCode::InUse);
    EXPECT_TRUE(open_ok(path));
  }
  auto excl = open_ok(path, NtxOpen::Exclusive);
  auto shared = NtxIndex::open(path, NtxOpen::Shared);
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error().code, ErrorCode::InUse);
  EXPECT_EQ(excl->first().value()->recno, 1u);
}

TEST(NtxIndex, AnotherProcessInsertsWhileThisOneReadsAndWrites) {
  test::TempDir dir;
  const std::string path = dir.file("ACTY.NX");
  std::vector<NtxEntry> entries;
  for (std::uint32_t r = 1; r <= 500; ++r) entries.push_back(recno_entry(r));
  ASSERT_TRUE(NtxIndex::build(path, "-RecNo()", 10, 0, entries));
  auto ix = open_ok(path);
  ASSERT_TRUE(ix->first());  // cache the pages

  // The worker adds 10001..13000 while we add 20001..21000 and read.
  pid_t pid = 0;
  const std::string worker = test::bin_path("ntx_worker");
  const char* argv[] = {worker.c_str(), "insert", path.c_str(), "10001", "3000", nullptr};
  ASSERT_EQ(posix_spawn(&pid, worker.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  std::size_t seen = 0;
  for (std::uint32_t r = 20001; r <= 21000; ++r) {
    ASSERT_TRUE(ix->insert(recno_entry(r)));
    if (r % 50 == 0) {
      const auto now = all_entries(*ix).size();
      EXPECT_GE(now, seen);
      seen = now;
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const auto all = all_entries(*ix);
  ASSERT_EQ(all.size(), 4500u);
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GT(all[i - 1].recno, all[i].recno);
  EXPECT_EQ(ix->seek(ntx_numeric_key(-12345, 10, 0)).value()->recno, 12345u);

  // And the worker takes its entries out again while we hold our cached pages.
  ASSERT_EQ(run({worker, "remove", path, "10001", "3000"}), 0);
  EXPECT_EQ(all_entries(*ix).size(), 1500u);
  EXPECT_EQ(ix->next(recno_entry(20001)).value()->recno, 500u);
}

// --- damaged files ---------------------------------------------------------------

// A three-level index of -RecNo() keys to spoil in various ways.
class NtxDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<NtxEntry> entries;
    for (std::uint32_t r = 1; r <= 3000; ++r) entries.push_back(recno_entry(r));
    ASSERT_TRUE(NtxIndex::build(path, "-RecNo()", 10, 0, entries));
    bytes = read_bytes(path);
    root = le32(bytes, 4);
  }
  // Where item `i` of the page at `page` sits.
  std::size_t item(std::size_t page, std::size_t i) { return page + le16(bytes, page + 2 + 2 * i); }
  void put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
  }

  test::TempDir dir;
  std::string path = dir.file("BAD.NTX");
  std::vector<unsigned char> bytes;
  std::uint32_t root = 0;
};

// Every way in must report Damaged (or refuse to open), never crash or hang,
// and a failed change must leave the file as it was.
void expect_damaged(const std::string& path, const char* what) {
  SCOPED_TRACE(what);
  auto ix = NtxIndex::open(path, NtxOpen::Shared);
  if (!ix) {
    EXPECT_EQ(ix.error().code, ErrorCode::Damaged) << ix.error().message;
    return;
  }
  auto v = (*ix)->verify();
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().code, ErrorCode::Damaged) << v.error().message;
  // Walk as far as possible: each call ends in an answer or Damaged.
  for (std::uint32_t r : {1u, 1500u, 3000u}) {
    auto s = (*ix)->seek(recno_entry(r).key);
    if (!s) {
      EXPECT_EQ(s.error().code, ErrorCode::Damaged);
    }
    const auto before = read_bytes(path);
    auto ins = (*ix)->insert(recno_entry(r + 5000));
    if (!ins) {
      EXPECT_EQ(ins.error().code, ErrorCode::Damaged);
      EXPECT_EQ(read_bytes(path), before) << "a failed insert wrote to the file";
    }
    auto rem = (*ix)->remove(recno_entry(r));
    if (!rem) {
      EXPECT_EQ(rem.error().code, ErrorCode::Damaged);
    }
  }
  int steps = 0;
  auto e = (*ix)->first();
  while (e && e->has_value() && steps++ < 10000) e = (*ix)->next(**e);
  EXPECT_LT(steps, 10000);
}

TEST_F(NtxDamage, HeaderFaults) {
  const std::vector<unsigned char> good = bytes;
  const struct {
    const char* what;
    std::size_t at;
    std::vector<unsigned char> patch;
  } cases[] = {
      {"signature", 0, {0x05, 0x00}},
      {"signature bits", 0, {0x06, 0x10 | 0x20}},
      {"key length 0", 14, {0x00, 0x00}},
      {"key length 300", 14, {0x2C, 0x01}},
      {"item size", 12, {0x13, 0x00}},
      {"MaxKeys too large", 18, {0x33, 0x00}},
      {"MaxKeys 0", 18, {0x00, 0x00}},
      {"root outside the file", 4, {0x00, 0x00, 0x10, 0x00}},
      {"root not on a page", 4, {0x00, 0x05, 0x00, 0x00}},
      {"root is the header", 4, {0x00, 0x00, 0x00, 0x00}},
      {"free list outside", 8, {0x00, 0x00, 0x10, 0x00}},
      {"no expression", 22, {0x00}},
  };
  for (const auto& c : cases) {
    bytes = good;
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<long>(c.at));
    write_bytes(path, bytes);
    auto ix = NtxIndex::open(path, NtxOpen::Shared);
    ASSERT_FALSE(ix) << c.what;
    EXPECT_EQ(ix.error().code, ErrorCode::Damaged) << c.what;
    EXPECT_FALSE(ix.error().message.empty());
  }
  write_bytes(path, std::vector<unsigned char>(good.begin(), good.begin() + 600));
  expect_damaged(path, "shorter than the header");
}

TEST_F(NtxDamage, PageFaults) {
  const std::vector<unsigned char> good = bytes;
  const std::uint32_t child = le32(bytes, item(root, 0));  // a branch page below the root
  ASSERT_NE(child, 0u);
  const struct {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"truncated", [&] { bytes.resize(bytes.size() / 2); }},
      {"child points back to its page", [&] { put32(item(root, 1), root); }},
      {"child points to the root", [&] { put32(item(child, 0), root); }},
      {"child outside the file", [&] { put32(item(root, 0), 0x7FFFFC00); }},
      {"child off a page boundary", [&] { put32(item(root, 0), child + 3); }},
      {"count beyond MaxKeys", [&] { bytes[root] = 51; }},
      {"item offset outside the page",
       [&] {
         bytes[root + 2] = 0xFF;
         bytes[root + 3] = 0x03;
       }},
      {"keys out of order", [&] { bytes[item(child, 0) + 8] = '9'; }},
      {"leaf and branch pointers mixed", [&] { put32(item(root, 0), 0); }},
  };
  for (const auto& c : cases) {
    bytes = good;
    c.spoil();
    write_bytes(path, bytes);
    expect_damaged(path, c.what);
  }
}

// A chain of 40 branch pages with no keys, each pointing to the next: no page
// repeats, but no sound index is that deep.
TEST_F(NtxDamage, ChainDeeperThanAnyIndex) {
  bytes.resize(1024);
  for (std::uint32_t i = 1; i <= 40; ++i) {
    std::vector<unsigned char> page(1024, 0);
    for (int slot = 0; slot <= 50; ++slot) page[2 + 2 * slot] = static_cast<unsigned char>(0x68 + 18 * slot);
    const std::uint32_t child = i < 40 ? (i + 1) * 1024 : 0;
    for (int b = 0; b < 4; ++b) page[0x68 + b] = static_cast<unsigned char>(child >> (8 * b));
    bytes.insert(bytes.end(), page.begin(), page.end());
  }
  put32(4, 1024);
  write_bytes(path, bytes);
  expect_damaged(path, "chain of 40 pages");
}

// --- other readers of the format ---------------------------------------------------

TEST(NtxIndex, PerlXBaseReadsOurIndexInTheSameOrder) {
  if (std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "perl XBase not installed";
  test::TempDir dir;
  std::mt19937 rng(11);
  Model model;
  std::vector<NtxEntry> entries;
  for (std::uint32_t r = 1; r <= 2000; ++r) {
    entries.push_back({random_key(rng, 20, 26), r});
    model.emplace(entries.back().key, r);
  }
  const std::string chars = dir.file("NAMES.NTX");
  ASSERT_TRUE(NtxIndex::build(chars, "UPPER(NAME)", 20, 0, entries));
  {  // changes after the build must read the same too
    auto ix = open_ok(chars);
    for (std::uint32_t r = 1; r <= 2000; r += 3) {
      ASSERT_TRUE(ix->remove(entries[r - 1]));
      model.erase(std::find_if(model.begin(), model.end(), [&](auto& kv) { return kv.second == r; }));
    }
  }
  std::vector<NtxEntry> numbers;
  for (std::uint32_t r = 1; r <= 1200; ++r) numbers.push_back(recno_entry(r));
  const std::string nums = dir.file("RECNO.NTX");
  ASSERT_TRUE(NtxIndex::build(nums, "-RecNo()", 10, 0, numbers));

  const std::string script = dir.file("dump.pl");
  std::ofstream(script) << "use XBase::Index;\n"
                           "my $ix = XBase::Index->new($ARGV[0], type => $ARGV[1]) or die XBase::Index->errstr;\n"
                           "$ix->prepare_select;\n"
                           "while (my ($k, $v) = $ix->fetch) { print \"$k $v\\n\"; }\n";
  // Perl's type letter: "C" keys come back as text, "N" keys decoded to numbers.
  auto dump = [&](const std::string& file, const std::string& type) {
    std::vector<std::string> lines;
    FILE* p = popen(("perl " + script + " " + file + " " + type).c_str(), "r");
    char buf[512];
    while (fgets(buf, sizeof buf, p)) lines.emplace_back(buf);
    EXPECT_EQ(pclose(p), 0);
    return lines;
  };
  auto expect_same = [](const std::vector<std::string>& got, const std::vector<std::string>& want) {
    ASSERT_EQ(got.size(), want.size());
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(diff.first == got.end()) << "line " << (diff.first - got.begin()) << ": " << *diff.first
                                         << " instead of " << *diff.second;
  };

  std::vector<std::string> want;
  for (const auto& [k, r] : model) want.push_back(k + " " + std::to_string(r) + "\n");
  expect_same(dump(chars, "C"), want);

  want.clear();
  for (std::uint32_t r = 1200; r >= 1; --r) want.push_back("-" + std::to_string(r) + " " + std::to_string(r) + "\n");
  expect_same(dump(nums, "N"), want);
}

TEST(NtxIndex, BuildsAMillionEntries) {
  test::TempDir dir;
  const std::string path = dir.file("BIG.NX");
  std::vector<NtxEntry> entries;
  entries.reserve(1000000);
  for (std::uint32_t r = 1; r <= 1000000; ++r) entries.push_back(recno_entry(r));
  ASSERT_TRUE(NtxIndex::build(path, "-RecNo()", 10, 0, std::move(entries)));
  auto ix = open_ok(path);
  std::uint32_t count = 0, expect = 1000000;
  bool ordered = true;
  ASSERT_TRUE(ix->verify([&](const NtxEntry& e) {
    ordered = ordered && e.recno == expect--;
    ++count;
  }));
  EXPECT_TRUE(ordered);
  EXPECT_EQ(count, 1000000u);
  // 50 keys a page: at most 20,409 pages, so no page is less than half full.
  EXPECT_LE(file_size(path).value(), (1 + 1000000 / 49) * 1024u);
  EXPECT_EQ(ix->seek(ntx_numeric_key(-424242, 10, 0)).value()->recno, 424242u);
  ASSERT_TRUE(ix->insert(recno_entry(1000001)));
  EXPECT_EQ(ix->first().value()->recno, 1000001u);
}

// --- interrupted write cycles ---------------------------------------------------------

// A change stopped at any of its writes (as by a crash: the writes before it
// done, none after) leaves an index that holds exactly the entries before the
// change or exactly those after it, and that takes further changes.
TEST(NtxIndex, AChangeStoppedAtAnyWriteLeavesTheOldTreeOrTheNew) {
  test::TempDir dir;
  const std::string path = dir.file("CRASH.NTX");
  std::mt19937 rng(11);
  Model start;
  std::vector<NtxEntry> entries;
  for (std::uint32_t r = 1; r <= 400; ++r) {
    entries.push_back({random_key(rng, 40, 8), r});
    start.emplace(entries.back().key, r);
  }
  // Some pages on the free list too, so that changes take pages from it.
  const struct {
    const char* what;
    std::function<Status(NtxIndex&, const Model&)> change;
    std::function<void(Model&)> model;
  } changes[] = {
      {"insert with splits",
       [](NtxIndex& ix, const Model&) {
         return ix.insert({std::string(40, 'M'), 9001});
       },
       [](Model& m) { m.emplace(std::string(40, 'M'), 9001); }},
      {"remove with merges",
       [](NtxIndex& ix, const Model& m) {
         return ix.remove({m.begin()->first, m.begin()->second});
       },
       [](Model& m) { m.erase(m.begin()); }},
      {"replace",
       [](NtxIndex& ix, const Model& m) {
         const auto it = std::next(m.begin(), 100);
         return ix.replace({it->first, it->second}, {std::string(40, 'A'), it->second});
       },
       [](Model& m) {
         const auto it = std::next(m.begin(), 100);
         const auto r = it->second;
         m.erase(it);
         m.emplace(std::string(40, 'A'), r);
       }},
  };
  std::uint64_t most_writes = 0;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    for (std::uint64_t n = 1;; ++n) {
      // The same starting file each time: built, then 30 removals that free pages.
      ASSERT_TRUE(NtxIndex::build(path, "KEY", 40, 0, entries));
      Model before = start;
      {
        auto ix = open_ok(path);
        for (int i = 0; i < 30; ++i) {
          auto it = std::next(before.begin(), static_cast<long>(i * 7 % before.size()));
          ASSERT_TRUE(ix->remove({it->first, it->second}));
          before.erase(it);
        }
      }
      Model changed = before;
      c.model(changed);
      auto ix = open_ok(path);
      set_fault(FaultPlan{FaultOp::Write, n, EIO});
      const Status s = c.change(*ix, before);
      const bool stopped = fault_count() >= n;
      set_fault(std::nullopt);
      ix.reset();
      auto fresh = open_ok(path);
      const auto got = all_entries(*fresh);
      if (!stopped) {
        ASSERT_TRUE(s) << s.error().message;
        EXPECT_TRUE(got == model_entries(changed));
        most_writes = std::max(most_writes, n - 1);
        break;
      }
      EXPECT_FALSE(s) << "write " << n;
      EXPECT_TRUE(got == model_entries(before) || got == model_entries(changed))
          << "stopped at write " << n << ": " << got.size() << " entries, before " << before.size() << ", after "
          << changed.size();
      // The index goes on working.
      ASSERT_TRUE(fresh->insert({std::string(40, 'Z'), 7777})) << "after a stop at write " << n;
      EXPECT_EQ(all_entries(*fresh).size(), got.size() + 1);
      ASSERT_LT(n, 100u);
    }
  }
  // Some change moved pages (more than a header and one page in place).
  EXPECT_GE(most_writes, 4u);
}

}  // namespace
}  // namespace tavlex::store
