// The data version check and the upgrade of older tables to the current
// layout (data version "1.30").
//
// The conversion rebuilds SYST.DB, USER.DB, ACTY.DB and ERRS.DB in that order,
// copying every live record and filling new fields with defaults. It is the one
// place where data can be lost, so every step is atomic or repeatable:
//
//   1. The journal "UPGRADE.JNL" names the table in progress and its step. It
//      is written to "UPGRADE.TMP.XXXXXX" (an unpredictable name), flushed and
//      renamed into place, so it is always whole. It exists from the first
//      table to the end of the last.
//   2. "save":  the table gets the second name "SAVE.DB" (a hard link). The
//               table's own name keeps the old data; nothing is overwritten.
//               Where the file system keeps no hard links (many SMB shares),
//               the table is renamed to SAVE.DB instead, and its name stays
//               missing until the copy renames the new table into place; a
//               start that finds it missing gives SAVE.DB the name back and
//               the conversion of that table starts again.
//   3. "copy":  the new layout is written to "NEW.DB" from SAVE.DB, flushed,
//               and renamed over the table's name, whose permissions and
//               group it keeps. The old data lives on as SAVE.DB, so the
//               rename replaces only a file already moved aside.
//   4. "index": the index files are built on the new table and flushed; then
//               SAVE.DB is erased and the journal moves on to the next table.
//
// The table's name always holds a whole table (old or new) or, without hard
// links, is missing while SAVE.DB holds the table; SAVE.DB holds the old data
// until the new table is on disk, and a step interrupted at any point is
// repeated from the journal at the next start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "store/env.h"
#include "util/ports.h"
#include "util/result.h"

namespace tavlex::store {

inline constexpr const char* kJournalFile = "UPGRADE.JNL";
inline constexpr const char* kJournalTemp = "UPGRADE.TMP";
inline constexpr const char* kNewFile = "NEW.DB";
inline constexpr const char* kUpgradeTitle = "Tavlex Data Upgrade";

// The VERSION dialog while the conversion runs: meters 101 (SYST.DB), 102
// (USER.DB), 103 (ACTY.DB), 104 (ERRS.DB), each 0 to 100.
class VersionMeters {
 public:
  virtual ~VersionMeters() = default;
  virtual void disable_buttons() = 0;             // 901 and 902
  virtual void set_meter(int id, int value) = 0;  // shown at once
};

// The VERSION dialog. Button 901 runs `convert` while the dialog stays open,
// then closes it and returns true; 902, or closing it any other way, returns
// false without running it.
class VersionDialog {
 public:
  virtual ~VersionDialog() = default;
  virtual bool run(const std::function<void(VersionMeters&)>& convert) = 0;
};

// Points at which a test or a tool can stop the conversion: `at_step` gets
// "<TABLE> saved", "<TABLE> copied", "<TABLE> replaced", "<TABLE> indexed" and
// "<TABLE> erased" (e.g. "USER.DB copied"); `after_record` gets the table and
// the number of records copied so far.
struct UpgradeHooks {
  std::function<void(const std::string& step)> at_step;
  std::function<void(const std::string& table, std::uint32_t copied)> after_record;
};

// Where an interrupted conversion stands, read from the journal.
struct UpgradeJournal {
  std::string table;  // "SYST.DB" ... the table in progress
  std::string step;   // "save", "copy" or "index"
};

// The journal of an interrupted conversion; none when there is no journal; an
// error when it cannot be read or makes no sense.
Result<std::optional<UpgradeJournal>> read_upgrade_journal(const ProgramState& st);

// True while a conversion is under way or was interrupted (the journal is
// there). The index check must then leave the tables alone: the conversion
// rebuilds every index file itself, and a rebuild of USER.N1/USER.N2 packs
// USER.DB into a new file, which would part it from its saved copy.
bool upgrade_pending(const ProgramState& st);

// True when the tables must be converted: a journal is there, or the system
// record lacks SYSTWIN3 or holds another version. False when SYST.DB cannot be
// opened (the settings check reports that).
Result<bool> upgrade_needed(Env& env);

// Before the table check: a "SAVE.DB" with no journal is the previous
// generation of a table from an interrupted conversion of an earlier program.
// When that table's file is missing, SAVE.DB gets its name back and the
// conversion is set to resume from it; the person is told. With a journal, a
// table moved aside by a conversion without hard links gets its name back the
// same way (silently: the resumed conversion says what it did). When the table's
// file exists too, or SAVE.DB cannot be matched to a table, nothing is touched:
// a stop box says what to move away and the result is an error (the program
// ends).
Status recover_left_save(Env& env, util::MessageBoxes& boxes);

// VER_CHEK: runs VER_UPDA1 when the tables need converting. An error means the
// program ends (the person quit, or the conversion failed and said why).
Status VER_CHEK(Env& env, VersionDialog& dialog, util::MessageBoxes& boxes, const UpgradeHooks& hooks = {});

// VER_UPDA1: the VERSION dialog; 901 converts while it is open. After a resumed
// conversion the person is told what was completed; a failed conversion is
// shown in a stop box. Cancelled when the person quit.
Status VER_UPDA1(Env& env, VersionDialog& dialog, util::MessageBoxes& boxes, const UpgradeHooks& hooks = {});

// VER_UPDA2: converts the four tables when `convert` is true (resuming from the
// journal when there is one); otherwise closes all tables and returns Cancelled.
// An error leaves the journal in place for the next start.
Status VER_UPDA2(Env& env, bool convert, VersionMeters& meters, const UpgradeHooks& hooks = {});

}  // namespace tavlex::store
