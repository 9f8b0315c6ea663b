// Scratch files in the data directory: the copy a pack writes
// ("USER.DB.pack.XXXXXX"), the file an index build writes
// ("USER.N1.build.XXXXXX"), the upgrade journal's next version
// ("UPGRADE.TMP.XXXXXX"). Each is made by File::create_scratch (an
// unpredictable name, exclusively, never through a link) and its maker holds
// an exclusive lock on its byte at kShareLockPos while it writes it, so one
// whose byte nobody holds was left by a process that was killed.
#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace tavlex::store {

// Whether `name` (a file name without its directory) is a scratch name made
// from `stem`: "<stem>.XXXXXX" as create_scratch makes them, or "<stem><pid>"
// as earlier versions of the program did.
bool is_scratch_name(const std::string& name, const std::string& stem);

// Removes the scratch files of `stem` in `dir` that nobody holds: those left
// by a killed process, and symbolic links planted under such names (removed,
// never followed). A file that cannot be opened to test its lock is left
// alone. `removed` gets the names removed. Call it only while holding what
// the scratch files belong to (the table exclusively), so that no new one is
// being made in between.
Status remove_stale_scratch(const std::string& dir, const std::string& stem,
                            std::vector<std::string>* removed = nullptr);

}  // namespace tavlex::store
