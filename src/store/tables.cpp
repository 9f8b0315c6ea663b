#include "store/tables.h"

#include "util/text.h"

namespace tavlex::store {

namespace {
constexpr FieldType C = FieldType::Character;
constexpr FieldType N = FieldType::Numeric;
constexpr FieldType L = FieldType::Logical;
constexpr FieldType D = FieldType::Date;
}  // namespace

const std::vector<FieldDef>& syst_fields() {
  static const std::vector<FieldDef> f = {
      {"SYSTNAME", C, 30},   {"SYSTWIN3", C, 4}, {"SYSTVERS", C, 4}, {"SYSTCOLS", L, 1}, {"SYSTTONE", L, 1},
      {"SYSTZOOM", L, 1},    {"SYSTHOTK", C, 1}, {"SYSTHOTE", L, 1}, {"SYSTHOTX", L, 1}, {"SYSTHOTP", C, 64},
      {"SYSTOPEN", L, 1},    {"SYSTACTY", L, 1}, {"SYSTERRS", L, 1}, {"SYSTDATE", C, 2}, {"SYSTTIME", C, 2},
      {"SYSTBUFF", L, 1},    {"SYSTUMTR", L, 1}, {"SYSTADMN", L, 1}, {"SYSTALTA", L, 1}, {"SYSTDATA", N, 2},
      {"SYSTINCR", N, 5, 2}, {"SYSTAUTO", L, 1}, {"SYSTHOME", L, 1}, {"SYSTFULL", L, 1},
  };
  return f;
}

const std::vector<FieldDef>& user_fields() {
  static const std::vector<FieldDef> f = {
      {"USERNAME", C, 64}, {"USERADMN", L, 1},  {"USERALTA", L, 1}, {"USERCODE", C, 20}, {"USERSORT", N, 1},
      {"USERCOMM", C, 40}, {"USERCONT", C, 40}, {"USERDATE", D, 8}, {"USERTIME", C, 5},  {"USERLOGS", N, 6},
      {"USERSTAT", C, 1},  {"DATELEFT", D, 8},  {"TIMELEFT", N, 3}, {"DATEBACK", D, 8},  {"TIMEBACK", N, 3},
      {"COMMENTS", C, 40}, {"CONTACTS", C, 40}, {"USERCOLS", L, 1}, {"USERTONE", L, 1},  {"USERZOOM", L, 1},
      {"USERHOTK", C, 1},  {"USERHOTE", L, 1},  {"USERHOTX", L, 1}, {"USERHOTP", C, 64}, {"USERFORE", N, 2},
      {"USERBACK", N, 2},  {"USERFONT", C, 1},  {"USERSIZE", N, 2}, {"USERFACE", C, 1},  {"USERWALL", N, 1},
      {"USERCOL1", N, 4},  {"USERCOL2", N, 4},  {"USERCOL3", N, 4}, {"USERCOL4", N, 4},  {"USERCOL5", N, 4},
      {"USERCOL6", N, 4},
  };
  return f;
}

const std::vector<FieldDef>& acty_fields() {
  static const std::vector<FieldDef> f = {
      {"USERNAME", C, 64}, {"SYSTTYPE", C, 3},  {"ACTYDATE", D, 8},
      {"ACTYTIME", C, 5},  {"ACTYNAME", C, 50}, {"COMMENTS", C, 40},
  };
  return f;
}

const std::vector<FieldDef>& errs_fields() {
  static const std::vector<FieldDef> f = {
      {"USERNAME", C, 64}, {"SYSTTYPE", C, 3}, {"ERRSDATE", D, 8}, {"ERRSTIME", C, 5}, {"ERRSNAME", C, 50},
  };
  return f;
}

const std::vector<TableDef>& board_tables() {
  static const std::vector<TableDef> t = {
      {kSystFile, kSystAlias, &syst_fields, {}},
      {kUserFile, kUserAlias, &user_fields, {{kUserN1File, kUserN1Key}, {kUserN2File, kUserN2Key}}},
      {kActyFile, kActyAlias, &acty_fields, {{kActyNxFile, kLogKey}}},
      {kErrsFile, kErrsAlias, &errs_fields, {{kErrsNxFile, kLogKey}}},
  };
  return t;
}

namespace {

// Writes fields of the current record one after another; after the first
// failure the rest are left alone and `status` keeps that failure.
struct FieldWriter {
  Session& db;
  Status status;
  void c(const char* f, const char* v) {
    if (status) status = db.put_c(f, v);
  }
  void l(const char* f, bool v) {
    if (status) status = db.put_l(f, v);
  }
  void n(const char* f, double v) {
    if (status) status = db.put_n(f, v);
  }
  void d(const char* f, util::Date v) {
    if (status) status = db.put_d(f, v);
  }
};

}  // namespace

Status write_syst_defaults(Session& db) {
  FieldWriter w{db, {}};
  w.c("SYSTNAME", "Network In-Out System");
  w.c("SYSTWIN3", kDataVersion);
  w.c("SYSTVERS", "0.00");
  w.l("SYSTCOLS", true);
  w.l("SYSTTONE", true);
  w.l("SYSTZOOM", true);
  w.c("SYSTHOTK", "Q");
  w.l("SYSTHOTE", true);
  w.l("SYSTHOTX", true);
  w.c("SYSTHOTP", "C:\\TEMP");
  w.l("SYSTOPEN", true);
  w.l("SYSTACTY", true);
  w.l("SYSTERRS", true);
  w.c("SYSTDATE", "US");
  w.c("SYSTTIME", "12");
  w.l("SYSTBUFF", true);
  w.l("SYSTUMTR", true);
  // New people get no rights unless the administrator gives them: the first
  // person to sign on becomes the administrator (identity::GET_USER).
  w.l("SYSTADMN", false);
  w.l("SYSTALTA", false);
  w.n("SYSTDATA", 5);
  w.n("SYSTINCR", 2);
  w.l("SYSTAUTO", true);
  w.l("SYSTHOME", true);
  w.l("SYSTFULL", true);
  return w.status;
}

Status write_user_defaults(Session& db) {
  FieldWriter w{db, {}};
  w.n("USERSORT", 1);
  w.c("USERCOMM", "Default Comment");
  w.c("USERCONT", "Default Contact");
  w.n("USERLOGS", 0);
  w.c("USERSTAT", "I");
  w.l("USERCOLS", true);
  w.l("USERTONE", true);
  w.l("USERZOOM", true);
  w.c("USERHOTK", "Q");
  w.l("USERHOTE", true);
  w.l("USERHOTX", true);
  w.c("USERHOTP", "C:\\TEMP");
  w.n("USERFORE", 2);
  w.n("USERBACK", 16);
  w.c("USERFONT", "A");
  w.n("USERSIZE", 12);
  w.c("USERFACE", "R");
  w.n("USERWALL", 1);
  w.n("USERCOL1", 20);
  w.n("USERCOL2", 140);
  w.n("USERCOL3", 120);
  w.n("USERCOL4", 120);
  w.n("USERCOL5", 170);
  w.n("USERCOL6", 170);
  // In, as a check-in leaves a person: no absence, and the time slots 0.
  w.d("DATELEFT", util::Date{});
  w.n("TIMELEFT", 0);
  w.d("DATEBACK", util::Date{});
  w.n("TIMEBACK", 0);
  w.c("COMMENTS", "");
  w.c("CONTACTS", "");
  return w.status;
}

std::string user_name_key(const std::string& name) { return util::padr(util::upper(name), 64); }

std::string user_status_key(const std::string& status, const std::string& name) {
  const std::string oui = "OUI";
  char digit = '0';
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
