/*
 * Fills the version box. measure_free_resources reads three percentages from /proc and the file
 * system, about_texts puts them with the trimmed user and data path into AboutTexts, and INOUTABT
 * pauses the listing timer, clears the search text, shows the box and restarts the timer
 * afterward.
 */
#include "shell/about.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/commands.h"
#include "util/text.h"

namespace tavlex::shell {

namespace {

// Clamps to 0..100 and rounds half away from zero, so 3 of 8 gives 37.5 and then 38. A whole of
// zero or less gives 0.
int percent(double part, double whole) {
  if (whole <= 0) return 0;
  double p = 100.0 * part / whole;
  if (p < 0) p = 0;
  if (p > 100) p = 100;
  return static_cast<int>(std::lround(p));
}

// A "Name:  value kB" line of /proc/meminfo.
double meminfo(const std::string& name) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  double value = 0;
  std::string unit;
  // Reads the key and number of each line, then discards the rest of the line. If the key is
  // missing or the file cannot be read, the result is 0, which percent turns into 0.
  while (in >> key >> value) {
    std::getline(in, unit);
    if (key == name + ":") return value;
  }
  return 0;
}

int free_memory() { return percent(meminfo("MemAvailable"), meminfo("MemTotal")); }

int free_file_handles() {
  std::ifstream limits("/proc/self/limits");
  std::string line;
  double limit = 0;
  while (std::getline(limits, line)) {
    if (line.rfind("Max open files", 0) == 0) {
      // Skips the 14 characters of "Max open files"; the first number after them is the soft
      // limit. Without that line, limit stays 0 and the result is 0.
      std::istringstream fields(line.substr(14));
      fields >> limit;  // the soft limit
    }
  }
  std::error_code ec;
  double open = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++open;
  return percent(limit - open, limit);
}

int free_disk(const std::string& path) {
  std::error_code ec;
  // An empty path is measured at the current directory; any error gives 0.
  auto space = std::filesystem::space(path.empty() ? "." : path, ec);
  if (ec) return 0;
  return percent(static_cast<double>(space.available), static_cast<double>(space.capacity));
}

}  // namespace

FreeResources measure_free_resources(const std::string& data_path) {
  return {free_memory(), free_file_handles(), free_disk(data_path)};
}

std::string resources_text(const FreeResources& r) {
  return std::to_string(r.system) + "% (System)   " + std::to_string(r.gdi) + "% (GDI)   " + std::to_string(r.user) +
         "% (User)";
}

AboutTexts about_texts(const ProgramState& st, const FreeResources& r) {
  AboutTexts t;
  t.user = util::trim(st.user.MUSERNAME);
  t.data_path = util::trim(st.MDATAPATH);
  t.resources = resources_text(r);
  return t;
}

void INOUTABT(Shell& sh) {
  sh.listing_controls.INOUTTMR(false);
  sh.st.shell.CSEEK.clear();
  sh.listing_controls.redraw_seek();
  sh.screen.show_about(about_texts(sh.st, measure_free_resources(sh.st.MDATAPATH)));
  sh.pump.process_pending_events();
  sh.listing_controls.focus();
  sh.listing_controls.INOUTTMR(true);
}

}  // namespace tavlex::shell
