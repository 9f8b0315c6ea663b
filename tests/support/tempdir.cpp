/*
 * TempDir creates a uniquely named directory with mkdtemp, either in the system's temporary
 * directory or in a given parent, and removes it recursively when destroyed. The free functions
 * give the path of a program built beside the tests, read a whole file, and report a file's
 * permission bits.
 */
#include "support/tempdir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tavlex::test {

TempDir::TempDir(const std::string& parent) {
  const std::filesystem::path in =
      parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
  std::string pattern = (in / "tavlex-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so `pattern` then holds the new directory's
  // path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload is used so that a failed removal never throws from the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string bin_path(const std::string& program) { return std::string(TAVLEX_BIN_DIR) + "/" + program; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned file_mode(const std::string& path) {
  struct stat st {};
  // The mask 07777 keeps the permission, set-ID and sticky bits and drops the file-type bits; a
  // file that cannot be stat'ed gives 0.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace tavlex::test
