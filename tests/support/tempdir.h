// A fresh temporary directory per test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace tavlex::test {

class TempDir {
 public:
  // In the system's temporary directory, or in `parent` when one is given.
  explicit TempDir(const std::string& parent = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Path of a program built beside the tests (a helper, tavlexctl).
std::string bin_path(const std::string& program);

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);
// The permission bits of a file (with set-ID and sticky bits); 0 when it is missing.
unsigned file_mode(const std::string& path);

}  // namespace tavlex::test
