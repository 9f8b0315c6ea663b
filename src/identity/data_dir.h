// Where a board started without a data directory finds its tables: "DataPath"
// in the person's "KESTRIN.INI"; else "DataPath" in the first system-wide
// "KESTRIN.INI" that names one (so an administrator points every workstation
// at the shared folder once); else the first-run dialog asks, and the choice
// is kept as "DataPath" in the person's "KESTRIN.INI".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/ports.h"
#include "util/result.h"

namespace tavlex::identity {

struct DataDirPlaces {
  std::string ini_path;                       // the person's KESTRIN.INI; empty when there is none
  std::vector<std::string> system_ini_paths;  // system-wide KESTRIN.INI files, the most important first
  std::string personal_dir;                   // the personal data folder the first-run dialog offers
};

// The places of this workstation: kestrin_ini_path(); "KESTRIN.INI" in each
// directory of $XDG_CONFIG_DIRS (default /etc/xdg; relative entries are
// ignored); "tavlex/data" in $XDG_DATA_HOME (default ~/.local/share).
DataDirPlaces default_places();

// The person's choice in the first-run dialog.
struct DataDirChoice {
  enum class Kind {
    Existing,  // a folder that exists (the office's shared folder)
    New,       // a new folder, in a folder that exists
    Personal,  // the personal folder, made with its parents when missing
  };
  Kind kind = Kind::Existing;
  std::string path;  // the data folder itself
};

// The first-run dialog as the core sees it.
class FirstRunPort {
 public:
  virtual ~FirstRunPort() = default;
  // Asks for the office's shared data folder, offering `personal_dir`; none
  // when the person cancels.
  virtual std::optional<DataDirChoice> ask_data_dir(const std::string& personal_dir) = 0;
};

// "DataPath" (trimmed) of the person's file, else of the first system-wide
// file that names one; empty when none does.
std::string configured_data_path(const DataDirPlaces& places);

// Makes the chosen folder when it is to be made and returns its absolute
// path; an error says why the choice cannot be used (nothing was made).
Result<std::string> make_data_dir(const DataDirChoice& choice);

// Keeps `data_dir` as "DataPath" in the person's KESTRIN.INI, making the
// file (and its directory) when missing; every other line stays as it was.
Status keep_data_path(const std::string& ini_path, const std::string& data_dir);

// The whole rule: the configured data directory, else the first-run dialog's
// choice, asked again after a stop box saying why until it can be used, then
// kept (a choice that cannot be kept holds for this run; a box says so).
// Cancelled when the person cancels the dialog.
Result<std::string> find_data_dir(const DataDirPlaces& places, FirstRunPort& ask, util::MessageBoxes& boxes);

}  // namespace tavlex::identity
