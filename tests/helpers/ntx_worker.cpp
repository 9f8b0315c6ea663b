// Plays another workstation on an NTX index in the multi-process tests, and
// makes small index files for the fuzzing seeds.
//
//   ntx_worker insert PATH FIRST COUNT   inserts -RecNo() keys FIRST..FIRST+COUNT-1
//   ntx_worker remove PATH FIRST COUNT   removes them again
//   ntx_worker build  PATH COUNT KEYLEN  builds an index of COUNT keys
//   ntx_worker thin   PATH EVERY 0       removes the entries whose record
//                                        number is not a multiple of EVERY
//
// Exit code 0 on success; the error goes to stderr otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/ntx.h"

using tavlex::store::NtxEntry;
using tavlex::store::NtxIndex;
using tavlex::store::NtxOpen;

namespace {

int fail(const tavlex::Error& e) {
  std::fprintf(stderr, "ntx_worker: %s\n", e.message.c_str());
  return 1;
}

NtxEntry recno_entry(std::uint32_t recno) {
  return {tavlex::store::ntx_numeric_key(-static_cast<double>(recno), 10, 0), recno};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: ntx_worker insert|remove|build PATH N N\n");
    return 2;
  }
  const std::string verb = argv[1];
  const std::string path = argv[2];
  const auto a = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const auto b = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));

  if (verb == "build") {
    std::vector<NtxEntry> entries;
    for (std::uint32_t i = 0; i < a; ++i) {
      std::string key(b, ' ');
      for (std::uint32_t j = 0; j < b; ++j) key[j] = static_cast<char>('A' + (i * 7 + j * 3) % 26);
      entries.push_back({key, i + 1});
    }
    auto s = NtxIndex::build(path, "UPPER(NAME)", static_cast<int>(b), 0, std::move(entries));
    return s ? 0 : fail(s.error());
  }

  auto ix = NtxIndex::open(path, NtxOpen::Shared);
  if (!ix) return fail(ix.error());
  if (verb == "thin") {
    std::vector<NtxEntry> gone;
    auto s = (*ix)->verify([&](const NtxEntry& e) {
      if (e.recno % a != 0) gone.push_back(e);
    });
    for (const auto& e : gone)
      if (s) s = (*ix)->remove(e);
    return s ? 0 : fail(s.error());
  }
  for (std::uint32_t r = a; r < a + b; ++r) {
    auto s = verb == "insert" ? (*ix)->insert(recno_entry(r)) : (*ix)->remove(recno_entry(r));
    if (!s) return fail(s.error());
  }
  return 0;
}
