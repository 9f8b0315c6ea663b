// The start-up check of the tables and their index files: missing tables are
// created with the person's consent, missing or short index files are rebuilt.
#pragma once

#include <string>
#include <vector>

#include "store/env.h"
#include "store/tables.h"
#include "util/ports.h"

namespace tavlex::store {

// The "Tavlex Database Check" dialog: shows one line per missing table and
// returns true for "&Create", false for "&Quit" (or any other way of closing).
class DatabaseCheckDialog {
 public:
  virtual ~DatabaseCheckDialog() = default;
  virtual bool ask_create(const std::vector<std::string>& lines) = 0;
};

// The lines of the dialog for the tables missing in the data directory, in the
// order SYST, ACTY, ERRS, USER ("USER.DB Database Not Found."); empty when all
// four exist.
std::vector<std::string> missing_table_lines(const ProgramState& st);

// The title of the check's boxes.
inline constexpr const char* kCheckTitle = "Tavlex Database Check";

// Makes sure the four tables exist. Returns Cancelled when the person chose to
// quit: the caller ends the program. When the data directory itself does not
// exist, "&Create" asks whether to make it; a directory or a table that cannot
// be made is said in a stop box naming the directory and the cause, and ends
// the program (an error).
Status DBF_CHEK(Env& env, DatabaseCheckDialog& dialog, util::MessageBoxes& boxes);

// Creates every table that does not exist, with its index files and, for
// SYST.DB, the system record's creation values. Tables that exist are left alone.
Status create_missing_tables(Env& env);

// Rebuilds index files that are missing or shorter than 2048 bytes, when their
// table can be opened exclusively (USER.DB is packed first, and both of its
// index files are written anew). Then, on tables of the current layout, opens
// each table shared with its index files and repairs what an interrupted
// change left out of step (every record of USER.DB; the ends of the logs),
// under the table's file lock; an index file that cannot be read is rebuilt.
// Returns one line per file put right, or per problem that could not be, for
// the person to be told. Does nothing while an interrupted upgrade is pending:
// the upgrade rebuilds them.
std::vector<std::string> NTX_CHEK(Env& env);

// True when the index file exists and is at least 2048 bytes long.
bool NTX_VALID(const std::string& path);

// Builds the index files of the table open exclusively in the current work area.
Status build_indexes(Env& env, const TableDef& table, const RecordCallback& per_record = {});

}  // namespace tavlex::store
