// Opens the fuzz input as an NTX index and walks it every way a reader can:
// verify, seeks, and a bounded skip in both directions, then one change.
// Any input must end in an answer or an error, never a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/ntx.h"

using namespace tavlex::store;

namespace {

std::string temp_path() {
  static std::string path = [] {
    char dir[] = "/tmp/ntx-fuzz-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir) + "/F.NTX";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = temp_path();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  auto opened = NtxIndex::open(path, NtxOpen::Exclusive);
  if (!opened) return 0;
  NtxIndex& ix = **opened;
  const auto len = static_cast<std::size_t>(ix.key_len());

  (void)ix.verify([](const NtxEntry&) {});
  for (char c : {'\0', 'A', 'M', '\xff'}) (void)ix.seek(std::string(len, c));
  (void)ix.seek("B");

  int steps = 0;
  for (auto e = ix.first(); e && e->has_value() && steps < 2000; ++steps) e = ix.next(**e);
  for (auto e = ix.last(); e && e->has_value() && steps < 4000; ++steps) e = ix.prev(**e);

  // A change goes through the write path: allocation, the free list, splits.
  if (ix.insert({std::string(len, 'K'), 7})) {
    (void)ix.remove({std::string(len, 'K'), 7});
    (void)ix.verify();
  }
  return 0;
}
