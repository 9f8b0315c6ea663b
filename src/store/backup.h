// A backup of the data directory while boards run: the four tables and their
// index files, copied while all four tables are held under their file locks.
// Every change to a table takes a record lock or appends (which locks the new
// record), and the file lock excludes both, so no record, count or index key
// changes during the copy; a workstation that wants to write meanwhile waits
// as it waits for any lock.
//
// The copy is written into a hidden scratch directory in the destination
// (".tavlex-backup.XXXXXX"), verified as `tavlexctl verify` checks a data
// directory, and only then renamed to "tavlex-YYYYMMDD-HHMMSS" (the time the
// backup began; "-2", "-3" ... when that name is taken), so a half copy never
// looks like a backup. A backup that fails removes its scratch directory.
#pragma once

#include <cstdint>
#include <string>

#include "store/env.h"
#include "util/result.h"

namespace tavlex::store {

inline constexpr const char* kBackupScratchStem = ".tavlex-backup";

struct BackupMade {
  std::string dir;             // the new backup directory
  std::uint64_t bytes = 0;     // copied
  std::int64_t locked_ms = 0;  // how long the four file locks were held
};

// Backs up the data directory env.st.MDATAPATH into a new directory in `dest`
// (made when missing). The four file locks are taken
// together or not at all: when one is held elsewhere, the others are let go
// and the attempt is repeated after a pause until `wait_ms` has passed
// (Locked). Works in env.db, whose tables it closes.
Result<BackupMade> backup_data(Env& env, const std::string& dest, std::int64_t wait_ms);

}  // namespace tavlex::store
