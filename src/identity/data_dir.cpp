/*
 * Finds the folder that holds the board's tables, and makes it if needed. default_places collects
 * the candidate KESTRIN.INI files and the personal folder from environment variables.
 * configured_data_path reads "DataPath" from those files in order. When none names a folder,
 * find_data_dir turns to the first-run dialog, checks each answer with make_data_dir and stores it
 * with keep_data_path. A choice that cannot be used sends the person back to the dialog; a choice
 * that cannot be stored only produces an information box.
 */
#include "identity/data_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "identity/profile.h"
#include "util/text.h"

namespace tavlex::identity {

namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both give "".
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// An empty path, a missing or unreadable file and a file without the key all give "", which
// callers read as "not configured".
std::string data_path_in(const std::string& ini_path) {
  if (ini_path.empty()) return {};
  auto file = ProfileFile::load(ini_path);
  return file ? util::trim(file->get(kIniSection, "DataPath")) : std::string();
}

}  // namespace

DataDirPlaces default_places() {
  DataDirPlaces places;
  places.ini_path = kestrin_ini_path();
  std::string dirs = env("XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = "/etc/xdg";
  // The loop runs while start <= size, so the empty piece after a final colon is visited and
  // dropped. For example "/etc/xdg:rel:/opt/" gives "/etc/xdg/KESTRIN.INI" and "/opt/KESTRIN.INI";
  // "rel" is skipped because it is relative.
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, colon - start);
    if (!dir.empty() && dir.front() == '/')
      places.system_ini_paths.push_back(dir.back() == '/' ? dir + "KESTRIN.INI" : dir + "/KESTRIN.INI");
    start = colon + 1;
  }
  std::string data = env("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored like an unset one; if HOME is unset too, personal_dir
  // stays empty.
  if (data.empty() || data.front() != '/') data = env("HOME").empty() ? "" : env("HOME") + "/.local/share";
  if (!data.empty()) places.personal_dir = (fs::path(data) / "tavlex" / "data").string();
  return places;
}

std::string configured_data_path(const DataDirPlaces& places) {
  std::string path = data_path_in(places.ini_path);
  // The person's file wins; system files are read only while the path is still empty, and the
  // first non-empty one ends the search.
  for (std::size_t i = 0; path.empty() && i < places.system_ini_paths.size(); ++i)
    path = data_path_in(places.system_ini_paths[i]);
  return path;
}

Result<std::string> make_data_dir(const DataDirChoice& choice) {
  const std::string text = util::trim(choice.path);
  if (text.empty()) return make_error(ErrorCode::Invalid, "Please name a folder.");
  std::error_code ec;
  // The path is made absolute against the current directory and normalised lexically, without
  // touching the disk.
  const fs::path path = fs::absolute(text, ec).lexically_normal();
  if (ec) return make_error(ErrorCode::Invalid, "The folder " + text + " cannot be used.");
  std::string dir = path.string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  switch (choice.kind) {
    case DataDirChoice::Kind::Existing:
      break;
    case DataDirChoice::Kind::New:
      // A new folder needs a parent that already exists. create_directory does not report an error
      // for a folder that is already there, so an existing target is accepted.
      if (!fs::is_directory(fs::path(dir).parent_path(), ec))
        return make_error(ErrorCode::NotFound, "There is no folder " + fs::path(dir).parent_path().string() + ".");
      fs::create_directory(dir, ec);
      break;
    case DataDirChoice::Kind::Personal:
      fs::create_directories(dir, ec);
      break;
  }
  // Here ec can only come from the create calls, because the earlier uses of ec have already
  // returned on failure.
  if (ec) return make_error(ErrorCode::Io, "The folder " + dir + " cannot be made: " + ec.message() + ".");
  // This final check is what validates Existing choices, since nothing is created for them.
  if (!fs::is_directory(dir, ec)) return make_error(ErrorCode::NotFound, "There is no folder " + dir + ".");
  return dir;
}

Status keep_data_path(const std::string& ini_path, const std::string& data_dir) {
  if (ini_path.empty()) return make_error(ErrorCode::NotFound, "no place for KESTRIN.INI (HOME is not set)");
  auto file = ProfileFile::load_or_empty(ini_path);
  if (!file) return file.error();
  std::error_code ec;
  const fs::path parent = fs::path(ini_path).parent_path();
  // An error while creating the directory is ignored here; if the file cannot be written, save
  // reports it.
  if (!parent.empty()) fs::create_directories(parent, ec);
  // set returns false when the file already holds this value, and nothing is written then.
  if (!file->set(kIniSection, "DataPath", data_dir)) return {};
  return file->save();
}

Result<std::string> find_data_dir(const DataDirPlaces& places, FirstRunPort& ask, util::MessageBoxes& boxes) {
  if (std::string configured = configured_data_path(places); !configured.empty()) return configured;
  for (;;) {
    const std::optional<DataDirChoice> choice = ask.ask_data_dir(places.personal_dir);
    if (!choice) return make_error(ErrorCode::Cancelled, "no data folder chosen");
    auto dir = make_data_dir(*choice);
    if (!dir) {
      boxes.stop(dir.error().message);
      continue;
    }
    // A failure to store the path does not fail the call; the folder is used for this run.
    if (Status kept = keep_data_path(places.ini_path, *dir); !kept)
      boxes.info("The data folder " + *dir + " could not be kept in KESTRIN.INI (" + kept.error().message +
                     "); the board will ask again at its next start.",
                 "Tavlex");
    return *dir;
  }
}

}  // namespace tavlex::identity
