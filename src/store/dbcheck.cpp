#include "store/dbcheck.h"

#include "store/file.h"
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

Status DBF_CHEK(Env& env, DatabaseCheckDialog& dialog) {
  const std::vector<std::string> lines = missing_table_lines(env.st);
  if (lines.empty()) return {};
  if (!dialog.ask_create(lines)) return make_error(ErrorCode::Cancelled, "database check: quit");
  return create_missing_tables(env);
}

bool NTX_VALID(const std::string& path) {
  auto size = file_size(path);
  return size.ok() && *size >= 2048;
}

void NTX_CHEK(Env& env) {
  // An interrupted upgrade rebuilds every index file itself; packing USER.DB
  // here would part it from its saved copy.
  if (upgrade_pending(env.st)) return;
  for (int i = 0; i < 4; ++i) {  // ACTY, ERRS, then USER
    const TableDef& t = *check_order()[i];
    if (t.indexes.empty()) continue;
    bool valid = true;
    for (const IndexDef& index : t.indexes) valid = valid && NTX_VALID(env.st.data_file(index.file));
    if (valid) continue;
    if (env.db.use(env.st.data_file(t.file), t.alias, OpenMode::Exclusive)) {
      Status s;
      if (std::string(t.file) == kUserFile) s = env.db.pack();
      if (s) (void)build_indexes(env, t);
    }
    env.db.close_all();
  }
}

}  // namespace tavlex::store
