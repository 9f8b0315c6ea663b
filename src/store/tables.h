// The four tables of the board: file names, aliases, field layouts (a file
// format shared with other clients: order, names, types and widths are exact),
// index files with their key expressions, and the values of a new record.
#pragma once

#include <string>
#include <vector>

#include "store/session.h"

namespace tavlex::store {

inline constexpr const char* kSystFile = "SYST.DB";
inline constexpr const char* kUserFile = "USER.DB";
inline constexpr const char* kActyFile = "ACTY.DB";
inline constexpr const char* kErrsFile = "ERRS.DB";
inline constexpr const char* kSaveFile = "SAVE.DB";
inline constexpr const char* kUserN1File = "USER.N1";
inline constexpr const char* kUserN2File = "USER.N2";
inline constexpr const char* kActyNxFile = "ACTY.NX";
inline constexpr const char* kErrsNxFile = "ERRS.NX";

inline constexpr const char* kSystAlias = "DSYST";
inline constexpr const char* kUserAlias = "DUSER";
inline constexpr const char* kActyAlias = "DACTY";
inline constexpr const char* kErrsAlias = "DERRS";
inline constexpr const char* kPrevAlias = "DPREV";

// The work area DUSER is opened in while the board runs.
inline constexpr int kUserArea = 1;

inline constexpr const char* kUserN1Key = "upper(USERNAME)";
inline constexpr const char* kUserN2Key = "Str(At(USERSTAT,\"OUI\"),1)+upper(USERNAME)";
inline constexpr const char* kLogKey = "-RecNo()";

inline constexpr const char* kDataVersion = "1.30";

const std::vector<FieldDef>& syst_fields();
const std::vector<FieldDef>& user_fields();
const std::vector<FieldDef>& acty_fields();
const std::vector<FieldDef>& errs_fields();

struct IndexDef {
  const char* file;
  const char* key;
};

struct TableDef {
  const char* file;
  const char* alias;
  const std::vector<FieldDef>& (*fields)();
  std::vector<IndexDef> indexes;
};

// SYST.DB, USER.DB, ACTY.DB, ERRS.DB in that order.
const std::vector<TableDef>& board_tables();

// Writes the creation values of the system record into the current record of
// the work area that holds SYST.DB.
Status write_syst_defaults(Session& db);

// Writes the values of a new person record that do not depend on who makes it
// (USERSORT 1, "Default Comment", status "I", no absence with both time slots
// 0 as a check-in leaves them ...), whether the record is appended or a freed
// one reused and whoever makes it (the sign-on, the user dialog, the import,
// the tools); the creator then sets the name, the rights, the code and the
// sign-on date and time.
Status write_user_defaults(Session& db);

// The key of USER.N1 / USER.N2 for a name and status, as the index stores it.
std::string user_name_key(const std::string& name);
std::string user_status_key(const std::string& status, const std::string& name);

}  // namespace tavlex::store
