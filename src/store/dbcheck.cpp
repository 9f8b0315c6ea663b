#include "store/dbcheck.h"

#include <filesystem>

#include "store/file.h"
#include "store/repair.h"
#include "store/tables.h"
#include "store/upgrade.h"

namespace tavlex::store {

namespace {

// The order in which the check tests and creates the tables.
const TableDef* const* check_order() {
  static const TableDef* order[4] = {&board_tables()[0], &board_tables()[2], &board_tables()[3], &board_tables()[1]};
  return order;
}

}  // namespace

std::vector<std::string> missing_table_lines(const ProgramState& st) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4; ++i) {
    const TableDef& t = *check_order()[i];
    if (!file_exists(st.data_file(t.file))) lines.push_back(std::string(t.file) + " Database Not Found.");
  }
  return lines;
}

Status build_indexes(Env& env, const TableDef& table, const RecordCallback& per_record) {
  for (const IndexDef& index : table.indexes) {
    Status s = env.db.index_on(index.key, env.st.data_file(index.file), per_record);
    if (!s) return s;
  }
  return {};
}

Status create_missing_tables(Env& env) {
  Status result;
  for (int i = 0; i < 4; ++i) {
    const TableDef& t = *check_order()[i];
    const std::string path = env.st.data_file(t.file);
    if (file_exists(path)) continue;
    Status s = Session::create_table(path, t.fields());
    if (!s) {
      if (result) result = s;
      continue;
    }
    if (env.db.use(path, t.alias, OpenMode::Exclusive)) {
      if (std::string(t.file) == kSystFile) {
        if (env.db.append_blank()) s = write_syst_defaults(env.db);
        if (s) s = env.db.commit();
      } else {
        s = build_indexes(env, t);
      }
      if (!s && result) result = s;
    }
    env.db.close_all();
  }
  return result;
}

Status DBF_CHEK(Env& env, DatabaseCheckDialog& dialog, util::MessageBoxes& boxes) {
  const std::vector<std::string> lines = missing_table_lines(env.st);
  if (lines.empty()) return {};
  if (!dialog.ask_create(lines)) return make_error(ErrorCode::Cancelled, "database check: quit");
  const std::string dir = env.st.MDATAPATH.empty() ? std::string(".") : env.st.MDATAPATH;
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) {
    // Nowhere to create them: the person is told where, and may have the
    // directory made.
    if (!boxes.yes_no("The data directory " + dir + " does not exist, so the tables cannot be created there. " +
                          "Make the directory and create the tables in it?",
                      kCheckTitle))
      return make_error(ErrorCode::Cancelled, "database check: the data directory " + dir + " does not exist");
    if (!std::filesystem::create_directories(dir, ec) && ec) {
      const std::string text = "The data directory " + dir + " could not be made: " + ec.message() + ".";
      boxes.stop(text, kCheckTitle);
      return make_error(ErrorCode::Io, text);
    }
  }
  Status s = create_missing_tables(env);
  if (!s) boxes.stop("The tables could not be created in " + dir + ": " + s.error().message + ".", kCheckTitle);
  return s;
}

bool NTX_VALID(const std::string& path) {
  auto size = file_size(path);
  return size.ok() && *size >= 2048;
}

namespace {

// Packs USER.DB and builds the table's index files anew, when the table can be
// had exclusively. False when it could not (the next start tries again).
bool rebuild_table(Env& env, const TableDef& t) {
  Status s = make_error(ErrorCode::InUse, t.file);
  if (env.db.use(env.st.data_file(t.file), t.alias, OpenMode::Exclusive)) {
    s = {};
    if (std::string(t.file) == kUserFile) s = env.db.pack();
    if (s) s = build_indexes(env, t);
  }
  env.db.close_all();
  return s.ok();
}

// Opens the table shared with its orders and repairs what an interrupted
// change left out of step. An index file that cannot even be opened is built
// anew.
void check_table(Env& env, const TableDef& t, std::vector<std::string>& done) {
  Session& db = env.db;
  db.select(1);
  if (!db.use(env.st.data_file(t.file), t.alias, OpenMode::Shared)) return;  // the settings check reports it
  db.ord_list_clear();
  for (const IndexDef& index : t.indexes) {
    if (Status s = db.ord_list_add(env.st.data_file(index.file)); !s) {
      const bool held = db.neterr();
      db.close_all();
      if (held) return;
      if (rebuild_table(env, t)) done.push_back(std::string(index.file) + " could not be read and has been rebuilt");
      return;
    }
  }
  const CheckScope scope = std::string(t.file) == kUserFile ? CheckScope::Records : CheckScope::Ends;
  if (Status s = check_and_repair(db, scope, done); !s) done.push_back(s.error().message);
  db.close_all();
}

}  // namespace

std::vector<std::string> NTX_CHEK(Env& env) {
  std::vector<std::string> done;
  // An interrupted upgrade rebuilds every index file itself; packing USER.DB
  // here would part it from its saved copy.
  if (upgrade_pending(env.st)) return done;
  // Older tables are only given what the upgrade needs; it builds their index
  // files anew.
  const Result<bool> older = upgrade_needed(env);
  env.db.close_all();
  const bool current = older && !*older;
  for (int i = 0; i < 4; ++i) {  // ACTY, ERRS, then USER
    const TableDef& t = *check_order()[i];
    if (t.indexes.empty()) continue;
    std::vector<std::string> missing;
    for (const IndexDef& index : t.indexes)
      if (!NTX_VALID(env.st.data_file(index.file))) missing.push_back(index.file);
    if (!missing.empty() && rebuild_table(env, t) && current)
      for (const std::string& index : missing) done.push_back(index + " was missing or cut short and has been rebuilt");
  }
  if (!current) return done;
  for (int i = 0; i < 4; ++i) {
    const TableDef& t = *check_order()[i];
    if (!t.indexes.empty()) check_table(env, t, done);
  }
  return done;
}

}  // namespace tavlex::store
