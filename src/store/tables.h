// The four tables of the board: file names, aliases, index files with their
// key expressions, and one table of fields each: the field's layout (a file
// format shared with other clients: order, names, types and widths are exact),
// the value a new record gets and how the upgrade fills it from an older
// table. The field lists, the creation of a record and the upgrade all read
// these tables.
#pragma once

#include <string>
#include <variant>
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

// A value a field is given: none, a text, a number, a flag or a date.
using FieldValue = std::variant<std::monostate, std::string, double, bool, util::Date>;

// How the upgrade fills a field of the current layout from a record of an
// older table (the old field of the same name; blank, 0, false or the empty
// date when the old table has none).
enum class Fill {
  Copy,       // the old value
  OrDefault,  // the old value, or the default when it is blank (a text) or 0 (a number)
  IfThere,    // the old value when the old table has the field, else the default
  Trimmed,    // the old text without the blanks around it
  Fixed,      // the default, whatever the old table holds
  OwnStep,    // a step of its own (USERSTAT, from the older USERGONE)
};

struct FieldSpec {
  FieldDef def;
  FieldValue init;  // the value of a new record; none: whoever makes it sets it
  Fill fill = Fill::Copy;
  // The upgrade's default where it is not `init` (none: `init`).
  FieldValue upgrade_init = {};
  const FieldValue& upgrade_default() const { return upgrade_init.index() != 0 ? upgrade_init : init; }
};

// The field tables, in the order of the fields in the record.
const std::vector<FieldSpec>& syst_spec();
const std::vector<FieldSpec>& user_spec();
const std::vector<FieldSpec>& acty_spec();
const std::vector<FieldSpec>& errs_spec();

// The field layouts, as the tables above give them.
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
  const std::vector<FieldSpec>& (*spec)();
};

// SYST.DB, USER.DB, ACTY.DB, ERRS.DB in that order.
const std::vector<TableDef>& board_tables();

// Writes a value into a field of the current record by the field's type (none:
// nothing is written). Invalid when the value is not of that type.
Status put_value(Session& db, const FieldDef& def, const FieldValue& value);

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
