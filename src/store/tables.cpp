/*
 * Describes the four tables the program keeps: the system record, the people, and the activity and
 * error logs. For each table it holds every field's definition with its creation value and fill
 * rule, the plain field lists made from those, and the table's index files and keys. put_value
 * writes one such value into the current record of a Session, choosing the put_ call by the
 * field's type. write_syst_defaults and write_user_defaults run put_value over a whole spec in
 * field order. user_name_key and user_status_key build the key strings for the people table's
 * orders.
 */
#include "store/tables.h"

#include "util/text.h"

namespace tavlex::store {

namespace {

// One-letter type names keep each spec row on one line.
constexpr FieldType C = FieldType::Character;
constexpr FieldType N = FieldType::Numeric;
constexpr FieldType L = FieldType::Logical;
constexpr FieldType D = FieldType::Date;

// Wrapping the text in std::string makes the FieldValue hold the std::string alternative, which is
// what put_value reads for Character fields.
FieldValue text(const char* v) { return std::string(v); }
FieldValue num(double v) { return v; }
FieldValue flag(bool v) { return v; }
// An explicit empty date, which put_value writes to blank the field; kNone, by contrast, leaves
// the field as it is.
FieldValue no_date() { return util::Date{}; }
const FieldValue kNone{};

// Keeps the spec order, so a table created from the list has its fields in the same order as its
// spec rows.
std::vector<FieldDef> defs_of(const std::vector<FieldSpec>& spec) {
  std::vector<FieldDef> defs;
  defs.reserve(spec.size());
  for (const FieldSpec& f : spec) defs.push_back(f.def);
  return defs;
}

}  // namespace

const std::vector<FieldSpec>& syst_spec() {
  using enum Fill;
  static const std::vector<FieldSpec> f = {
      // An older table without a name gets the name the earlier program showed.
      {{"SYSTNAME", C, 30}, text("Network In-Out System"), OrDefault, text("Network In-Out Tracking System")},
      {{"SYSTWIN3", C, 4}, text(kDataVersion), Fixed},
      {{"SYSTVERS", C, 4}, text("0.00"), Copy},
      {{"SYSTCOLS", L, 1}, flag(true), Copy},
      {{"SYSTTONE", L, 1}, flag(true), Copy},
      {{"SYSTZOOM", L, 1}, flag(true), Copy},
      {{"SYSTHOTK", C, 1}, text("Q"), OrDefault},
      {{"SYSTHOTE", L, 1}, flag(true), Copy},
      {{"SYSTHOTX", L, 1}, flag(true), Copy},
      {{"SYSTHOTP", C, 64}, text("C:\\TEMP"), OrDefault},
      {{"SYSTOPEN", L, 1}, flag(true), Copy},
      {{"SYSTACTY", L, 1}, flag(true), Copy},
      {{"SYSTERRS", L, 1}, flag(true), Copy},
      {{"SYSTDATE", C, 2}, text("US"), OrDefault},
      {{"SYSTTIME", C, 2}, text("12"), OrDefault},
      {{"SYSTBUFF", L, 1}, flag(true), Copy},
      {{"SYSTUMTR", L, 1}, flag(true), IfThere},
      // New people get no rights unless the administrator gives them: the first
      // person to sign on becomes the administrator (identity::GET_USER).
      {{"SYSTADMN", L, 1}, flag(false), Copy},
      {{"SYSTALTA", L, 1}, flag(false), Copy},
      {{"SYSTDATA", N, 2}, num(5), OrDefault},
      {{"SYSTINCR", N, 5, 2}, num(2), OrDefault},
      {{"SYSTAUTO", L, 1}, flag(true), Copy},
      {{"SYSTHOME", L, 1}, flag(true), IfThere},
      {{"SYSTFULL", L, 1}, flag(true), Copy},
  };
  return f;
}

// A new person: USERSORT 1, "Default Comment", status "I", no absence with
// both time slots 0 as a check-in leaves them ...; the name, the rights, the
// code and the sign-on date and time are set by whoever makes the record.
const std::vector<FieldSpec>& user_spec() {
  using enum Fill;
  static const std::vector<FieldSpec> f = {
      {{"USERNAME", C, 64}, kNone, Trimmed},
      {{"USERADMN", L, 1}, kNone, Copy},
      {{"USERALTA", L, 1}, kNone, Copy},
      {{"USERCODE", C, 20}, kNone, Copy},
      {{"USERSORT", N, 1}, num(1), OrDefault},
      {{"USERCOMM", C, 40}, text("Default Comment"), Copy},
      {{"USERCONT", C, 40}, text("Default Contact"), Copy},
      {{"USERDATE", D, 8}, kNone, Copy},
      {{"USERTIME", C, 5}, kNone, Copy},
      {{"USERLOGS", N, 6}, num(0), Copy},
      {{"USERSTAT", C, 1}, text("I"), OwnStep},
      {{"DATELEFT", D, 8}, no_date(), Copy},
      {{"TIMELEFT", N, 3}, num(0), Copy},
      {{"DATEBACK", D, 8}, no_date(), Copy},
      {{"TIMEBACK", N, 3}, num(0), Copy},
      {{"COMMENTS", C, 40}, text(""), Copy},
      {{"CONTACTS", C, 40}, text(""), Copy},
      {{"USERCOLS", L, 1}, flag(true), Copy},
      {{"USERTONE", L, 1}, flag(true), Copy},
      {{"USERZOOM", L, 1}, flag(true), Copy},
      {{"USERHOTK", C, 1}, text("Q"), OrDefault},
      {{"USERHOTE", L, 1}, flag(true), Copy},
      {{"USERHOTX", L, 1}, flag(true), Copy},
      {{"USERHOTP", C, 64}, text("C:\\TEMP"), OrDefault},
      {{"USERFORE", N, 2}, num(2), OrDefault},
      {{"USERBACK", N, 2}, num(16), OrDefault},
      {{"USERFONT", C, 1}, text("A"), OrDefault},
      {{"USERSIZE", N, 2}, num(12), OrDefault},
      {{"USERFACE", C, 1}, text("R"), OrDefault},
      {{"USERWALL", N, 1}, num(1), OrDefault},
      {{"USERCOL1", N, 4}, num(20), OrDefault},
      {{"USERCOL2", N, 4}, num(140), OrDefault},
      {{"USERCOL3", N, 4}, num(120), OrDefault},
      {{"USERCOL4", N, 4}, num(120), OrDefault},
      {{"USERCOL5", N, 4}, num(170), OrDefault},
      {{"USERCOL6", N, 4}, num(170), OrDefault},
  };
  return f;
}

// The logs' entries are written whole by LOGACTY and LOGERRS; "WIN" is the
// program that wrote them.
const std::vector<FieldSpec>& acty_spec() {
  using enum Fill;
  static const std::vector<FieldSpec> f = {
      {{"USERNAME", C, 64}, kNone, Trimmed}, {{"SYSTTYPE", C, 3}, text("WIN"), OrDefault},
      {{"ACTYDATE", D, 8}, kNone, Copy},     {{"ACTYTIME", C, 5}, kNone, Copy},
      {{"ACTYNAME", C, 50}, kNone, Trimmed}, {{"COMMENTS", C, 40}, kNone, Trimmed},
  };
  return f;
}

const std::vector<FieldSpec>& errs_spec() {
  using enum Fill;
  static const std::vector<FieldSpec> f = {
      {{"USERNAME", C, 64}, kNone, Trimmed}, {{"SYSTTYPE", C, 3}, text("WIN"), OrDefault},
      {{"ERRSDATE", D, 8}, kNone, Copy},     {{"ERRSTIME", C, 5}, kNone, Copy},
      {{"ERRSNAME", C, 50}, kNone, Trimmed},
  };
  return f;
}

// Built once, on the first call, from the spec and shared by every later caller; the same holds
// for the three lists below.
const std::vector<FieldDef>& syst_fields() {
  static const std::vector<FieldDef> f = defs_of(syst_spec());
  return f;
}

const std::vector<FieldDef>& user_fields() {
  static const std::vector<FieldDef> f = defs_of(user_spec());
  return f;
}

const std::vector<FieldDef>& acty_fields() {
  static const std::vector<FieldDef> f = defs_of(acty_spec());
  return f;
}

const std::vector<FieldDef>& errs_fields() {
  static const std::vector<FieldDef> f = defs_of(errs_spec());
  return f;
}

// Each row names the data file, its alias, its field list, its index files each with its key
// expression, and its spec. The system table has no index, and both logs use the same key kLogKey.
const std::vector<TableDef>& board_tables() {
  static const std::vector<TableDef> t = {
      {kSystFile, kSystAlias, &syst_fields, {}, &syst_spec},
      {kUserFile, kUserAlias, &user_fields, {{kUserN1File, kUserN1Key}, {kUserN2File, kUserN2Key}}, &user_spec},
      {kActyFile, kActyAlias, &acty_fields, {{kActyNxFile, kLogKey}}, &acty_spec},
      {kErrsFile, kErrsAlias, &errs_fields, {{kErrsNxFile, kLogKey}}, &errs_spec},
  };
  return t;
}

// When the value's type fits the field, returns the put_ call's own status.
Status put_value(Session& db, const FieldDef& def, const FieldValue& value) {
  const auto wrong = [&] { return make_error(ErrorCode::Invalid, "field " + def.name + ": a value of another type"); };
  switch (def.type) {
    case FieldType::Character:
      if (const auto* v = std::get_if<std::string>(&value)) return db.put_c(def.name, *v);
      break;
    case FieldType::Numeric:
      if (const auto* v = std::get_if<double>(&value)) return db.put_n(def.name, *v);
      break;
    case FieldType::Logical:
      if (const auto* v = std::get_if<bool>(&value)) return db.put_l(def.name, *v);
      break;
    case FieldType::Date:
      if (const auto* v = std::get_if<util::Date>(&value)) return db.put_d(def.name, *v);
      break;
  }
  // A value of alternative 0, as kNone is, writes nothing and succeeds, so fields left to whoever
  // makes the record stay untouched. Any other mismatch, such as a number for a Character field,
  // gives Invalid and writes nothing.
  return value.index() == 0 ? Status() : Status(wrong());
}

namespace {

// The creation values of a table's fields, in the order of the fields; the
// first failure stops the rest.
Status write_creation_values(Session& db, const std::vector<FieldSpec>& spec) {
  // Fields before a failing one are already in the record buffer and stay there.
  for (const FieldSpec& f : spec)
    if (Status s = put_value(db, f.def, f.init); !s) return s;
  return {};
}

}  // namespace

Status write_syst_defaults(Session& db) { return write_creation_values(db, syst_spec()); }

Status write_user_defaults(Session& db) { return write_creation_values(db, user_spec()); }

// Upper-cased, then padded to 64, the width of USERNAME, so names that differ only in case give
// the same key.
std::string user_name_key(const std::string& name) { return util::padr(util::upper(name), 64); }

std::string user_status_key(const std::string& status, const std::string& name) {
  const std::string oui = "OUI";
  char digit = '0';
  // Only the first character counts; lower-case letters are not found in "OUI" and give 0.
  if (!status.empty() && status[0] != ' ') {
    const auto pos = oui.find(status[0]);
    if (pos != std::string::npos) digit = static_cast<char>('1' + pos);
  }
  std::string key;
  key.reserve(65);
  key.push_back(digit);
  key.append(user_name_key(name));
  return key;
}

}  // namespace tavlex::store
