// Fuzzes the reader of the import's names file: whatever the bytes, every
// name it gives is text, trimmed and at most 48 characters, and it ends.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "admin/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  tavlex::admin::NameReader reader(in);
  std::size_t names = 0;
  while (auto name = reader.next()) {
    if (!tavlex::admin::is_text_line(*name)) std::abort();
    if (!name->empty() && (name->front() == ' ' || name->back() == ' ')) std::abort();
    std::size_t chars = 0;
    for (unsigned char c : *name) chars += (c & 0xC0) != 0x80;
    if (chars > tavlex::admin::kMemoWidth) std::abort();
    if (++names > size + 1) std::abort();  // never more names than bytes
  }
  return 0;
}
