/*
 * Removes the scratch files that killed processes left behind. is_scratch_name matches a file name
 * against a stem. remove_stale_scratch walks a directory, collects each match whose lock byte no
 * maker holds, and erases them after the walk.
 */
#include "store/scratch.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "store/file.h"

namespace tavlex::store {

bool is_scratch_name(const std::string& name, const std::string& stem) {
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
  const std::string rest = name.substr(stem.size());
  auto all = [](const std::string& s, int (*is)(int)) {
    return std::all_of(s.begin(), s.end(), [is](char c) { return is(static_cast<unsigned char>(c)) != 0; });
  };
  // With stem "USER.DB.pack", rest ".a1B2c3" (a dot and six letters or digits) matches, as does
  // "12345" (ten or fewer digits).
  if (rest.size() == 7 && rest[0] == '.') return all(rest.substr(1), std::isalnum);
  return rest.size() <= 10 && all(rest, std::isdigit);
}

Status remove_stale_scratch(const std::string& dir, const std::string& stem, std::vector<std::string>* removed) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> stale;
  // An empty dir means the working directory; an iteration error ends the walk and is returned
  // after it.
  for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_scratch_name(name, stem)) continue;
    const std::string path = it->path().string();
    // A symbolic link is never opened, so it is collected without following it.
    if (!it->is_symlink(ec)) {
      // The maker holds the byte while it writes; one nobody holds is left over.
      auto f = File::open(path);
      if (!f || f->locked_elsewhere(kShareLockPos, 1)) continue;
    }
    stale.push_back(path);
  }
  if (ec) return make_error(ErrorCode::Io, "cannot read the directory " + dir + ": " + ec.message());
  for (const std::string& path : stale) {
    if (auto s = erase_file(path); !s) {
      // A file already gone is passed over; any other failure returns at once and leaves the rest.
      if (s.error().code != ErrorCode::NotFound) return s;
      continue;
    }
    if (removed) removed->push_back(fs::path(path).filename().string());
  }
  return {};
}

}  // namespace tavlex::store
