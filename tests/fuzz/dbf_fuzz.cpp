// Fuzzes the DBF header and record readers: the input is written to a file,
// opened as a table and walked (a bounded number of records, every field
// read). Never a crash, a hang or a write to the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/dbf.h"
#include "store/session.h"

using namespace tavlex::store;

namespace {

std::string temp_path() {
  static const std::string path = [] {
    std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    return dir + "/fuzz_dbf_" + std::to_string(::getpid()) + ".DB";
  }();
  return path;
}

std::string read_all(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = temp_path();
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  {
    Session db;
    if (db.use(path, "FUZZ")) {
      volatile double sink = 0;
      int walked = 0;
      for (db.go_top(); !db.eof() && walked < 200; db.skip(), ++walked) {
        for (int i = 1; i <= db.field_count(); ++i) {
          const FieldDef def = db.field_def(i);
          sink = sink + static_cast<double>(db.get_c(def.name).size()) + db.get_n(def.name) + db.get_l(def.name) +
                 static_cast<double>(db.get_d(def.name).empty());
        }
        sink = sink + db.is_deleted();
      }
      db.go_bottom();
      db.skip(-3);
      db.go_to(db.lastrec() / 2 + 1);
      (void)db.record_len();
    }
  }
  if (read_all(path) != input) std::abort();  // reading must never write
  ::unlink(path.c_str());
  return 0;
}
