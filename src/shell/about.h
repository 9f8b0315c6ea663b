// INOUTABT: the version box's texts and the free-resource figures.
#pragma once

#include <string>

#include "util/state.h"
#include "util/version.h"

namespace tavlex::shell {

struct Shell;

inline constexpr const char* kProductName = "Tavlex Network In-Out Tracking System";
inline constexpr const char* kVersionText = util::kProgramVersionDated;

// The three free-resource percentages. The window system this program runs on
// has no resource heaps; the nearest figures it has are used instead:
//   system - memory available to programs, of the machine's memory;
//   gdi    - file handles this process may still open, of its limit;
//   user   - free space on the data directory's file system.
struct FreeResources {
  int system = 0;
  int gdi = 0;
  int user = 0;
};

FreeResources measure_free_resources(const std::string& data_path);

// "85% (System)   78% (GDI)   90% (User)"
std::string resources_text(const FreeResources& r);

struct AboutTexts {
  std::string title = kProductName;    // control 101
  std::string version = kVersionText;  // control 201
  std::string user;                    // control 206: MUSERNAME trimmed
  std::string data_path;               // control 207: MDATAPATH trimmed
  std::string resources;               // control 208
};

AboutTexts about_texts(const ProgramState& st, const FreeResources& r);

// The version box: pauses the timer, empties the search text, shows the box,
// then gives the focus back to the listing and restarts the timer.
void INOUTABT(Shell& sh);

}  // namespace tavlex::shell
