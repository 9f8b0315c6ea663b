// A Windows-style profile (initialisation) file: "[Section]" headers and
// "Key=Value" lines, ';' comments. Sections and keys match without regard to
// case; values are read trimmed, surrounding quotes removed. Writing a key
// changes only that key's line (or adds one), so every other section, key,
// comment and the line endings of the file stay as they were.
#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace tavlex::identity {

// The section of "KESTRIN.INI" that holds the board's keys.
inline constexpr const char* kIniSection = "TAVLEX";

class ProfileFile {
 public:
  // Reads the file; a missing file is an error (NotFound), as is one that
  // cannot be read (Io).
  static Result<ProfileFile> load(const std::string& path);
  // The same, but a missing file reads as an empty one, made by save().
  static Result<ProfileFile> load_or_empty(const std::string& path);

  // The value of `key` in `section`, up to a NUL if it holds one; empty when
  // either is missing.
  std::string get(const std::string& section, const std::string& key) const;
  // Sets `key` in `section`, adding the key or the section when missing.
  // Returns whether the text changed.
  bool set(const std::string& section, const std::string& key, const std::string& value);
  // Writes the file back (through a temporary file renamed over it).
  Status save() const;

  const std::string& path() const { return path_; }
  std::string text() const;

 private:
  struct Found {
    long section = -1;  // the header line, -1 when missing
    long key = -1;      // the key line, -1 when missing
    long last = -1;     // the section's last key line (or its header)
  };
  Found find(const std::string& section, const std::string& key) const;

  std::string path_;
  std::vector<std::string> lines_;  // without their line ends
  std::string eol_ = "\n";
  bool final_eol_ = true;
};

// Where this workstation keeps "KESTRIN.INI": $TAVLEX_WINDIR, else
// $XDG_CONFIG_HOME, else ~/.config. Empty when none can be worked out.
std::string kestrin_ini_path();

}  // namespace tavlex::identity
