/*
 * Reads and edits an initialisation file as a list of lines. Unchanged lines are kept verbatim, so
 * a save alters only what set touched. load splits the text into lines and notes the line-ending
 * style and whether the file ends with a newline. find returns line indexes for a section and key;
 * get and set are built on it. save writes a scratch file beside the target and renames it over
 * the target. Keys are compared without regard to case, and only the first section with a matching
 * name is read.
 */
#include "identity/profile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/file.h"
#include "util/text.h"

namespace tavlex::identity {

namespace {

// Only spaces and tabs are stripped; other whitespace stays.
std::string strip(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// A header needs a leading '[' and a ']' somewhere after it: "[Name] junk" gives "Name".
bool section_header(const std::string& line, std::string& name) {
  const std::string t = strip(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const auto close = t.find(']');
  if (close == std::string::npos) return false;
  name = strip(std::string_view(t).substr(1, close - 1));
  return true;
}

bool key_line(const std::string& line, std::string& key, std::string& value) {
  const std::string t = strip(line);
  if (t.empty() || t.front() == ';') return false;
  // The split uses the raw line's first '=', so a value may itself contain '='.
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = strip(std::string_view(line).substr(0, eq));
  value = strip(std::string_view(line).substr(eq + 1));
  // A matching pair of quotes around the value is removed: DataPath = "/srv/board" gives
  // /srv/board.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return !key.empty();
}

}  // namespace

Result<ProfileFile> ProfileFile::load(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return make_error(ErrorCode::NotFound, "no initialisation file " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return make_error(ErrorCode::Io, "cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return make_error(ErrorCode::Io, "cannot read " + path);
  const std::string text = ss.str();

  ProfileFile f;
  f.path_ = path;
  // A single CRLF anywhere in the file makes CRLF the line ending used for every line on save.
  if (text.find("\r\n") != std::string::npos) f.eol_ = "\r\n";
  // This lets a file that lacked a final newline be written back without one.
  f.final_eol_ = text.empty() || text.back() == '\n';
  std::size_t start = 0;
  // A trailing newline does not add an empty line: "a\nb\n" gives the lines "a" and "b".
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    f.lines_.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return f;
}

Result<ProfileFile> ProfileFile::load_or_empty(const std::string& path) {
  std::error_code ec;
  // symlink_status treats a broken link as existing, so it goes to load, which fails with NotFound
  // instead of starting an empty file.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return load(path);
  ProfileFile f;
  f.path_ = path;
  return f;
}

ProfileFile::Found ProfileFile::find(const std::string& section, const std::string& key) const {
  Found f;
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string name, k, v;
    if (section_header(lines_[i], name)) {
      if (inside) break;  // the first section of that name is the one read
      // A section whose name is blank never matches.
      inside = util::same_name(name, section) && !util::trim(name).empty();
      if (inside) f.section = f.last = static_cast<long>(i);
      continue;
    }
    if (!inside || !key_line(lines_[i], k, v)) continue;
    // last follows the header and the section's last key line, so new keys go right after them,
    // ahead of any trailing blank or comment lines.
    f.last = static_cast<long>(i);
    // If a key appears more than once, the first occurrence wins.
    if (f.key < 0 && util::upper(k) == util::upper(key)) f.key = static_cast<long>(i);
  }
  return f;
}

std::string ProfileFile::get(const std::string& section, const std::string& key) const {
  const Found f = find(section, key);
  std::string k, v;
  if (f.key < 0 || !key_line(lines_[static_cast<std::size_t>(f.key)], k, v)) return {};
  // A NUL ends the value, as it would for the Windows profile functions.
  return strip(v.substr(0, v.find('\0')));
}

bool ProfileFile::set(const std::string& section, const std::string& key, const std::string& value) {
  const Found f = find(section, key);
  if (f.key >= 0) {
    // Returning false for an unchanged value lets callers skip the save.
    if (get(section, key) == value) return false;  // leave the line as written
    std::string& line = lines_[static_cast<std::size_t>(f.key)];
    // The text up to and including '=' is kept, including its spacing, and the value is written
    // raw, without quotes: "DataPath = old" becomes "DataPath = /srv/board".
    line = line.substr(0, line.find('=') + 1) + value;
    return true;
  }
  if (f.section >= 0) {
    lines_.insert(lines_.begin() + f.last + 1, key + "=" + value);
    return true;
  }
  // A blank line separates a new section from earlier text.
  if (!lines_.empty() && !strip(lines_.back()).empty()) lines_.push_back("");
  lines_.push_back("[" + section + "]");
  lines_.push_back(key + "=" + value);
  return true;
}

std::string ProfileFile::text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    // Every line gets the line ending except the last one, when the original file had no final
    // newline.
    if (i + 1 < lines_.size() || final_eol_) out += eol_;
  }
  return out;
}

Status ProfileFile::save() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Resolving links means the rename replaces the file the link points to, and the link itself
  // stays in place.
  fs::path target = fs::weakly_canonical(path_, ec);  // write through a symbolic link, not over it
  if (ec) target = path_;
  // The new text goes to a file made beside it under an unpredictable name
  // (never through a link), with the old file's permissions, then replaces it.
  std::string tmp;
  auto f = store::File::create_scratch(target.parent_path().string(), target.filename().string() + ".tmp", tmp);
  if (!f) return f.error();
  auto old = store::File::open(target.string());
  // With no old file, nullptr is passed.
  f->match_mode(old ? &*old : nullptr);
  const std::string body = text();
  Status s = f->write_at(0, body.data(), body.size());
  f->close();
  // The rename happens only after a successful write, so a failed write leaves the target
  // untouched.
  if (s) s = store::rename_file(tmp, target.string());
  if (!s) {
    (void)store::erase_file(tmp);  // clean-up after the failure returned
    return s;
  }
  return {};
}

// Looks in TAVLEX_WINDIR, then XDG_CONFIG_HOME, then HOME/.config; returns empty when none of
// these is set.
std::string kestrin_ini_path() {
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  std::string dir = env("TAVLEX_WINDIR");
  if (dir.empty()) dir = env("XDG_CONFIG_HOME");
  if (dir.empty() && !env("HOME").empty()) dir = env("HOME") + "/.config";
  if (dir.empty()) return {};
  return dir.back() == '/' ? dir + "KESTRIN.INI" : dir + "/KESTRIN.INI";
}

}  // namespace tavlex::identity
