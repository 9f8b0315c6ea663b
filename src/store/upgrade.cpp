#include "store/upgrade.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "store/dbcheck.h"
#include "store/file.h"
#include "store/scratch.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::store {

namespace {

constexpr const char* kJournalHead = "TAVLEX DATA UPGRADE";
constexpr const char* kStepSave = "save";
constexpr const char* kStepCopy = "copy";
constexpr const char* kStepIndex = "index";

const std::vector<TableDef>& tables() { return board_tables(); }  // SYST, USER, ACTY, ERRS

int table_index(const std::string& file) {
  for (std::size_t i = 0; i < tables().size(); ++i)
    if (file == tables()[i].file) return static_cast<int>(i);
  return -1;
}

int meter_id(std::size_t table) { return 101 + static_cast<int>(table); }

// The new table takes the place of the old one: it gets its permissions and
// group (an administrator's umask must not lock the workstations out).
void keep_mode(const std::string& fresh, const std::string& old) {
  auto f = File::open(fresh);
  auto like = File::open(old);
  if (f && like) f->match_mode(&*like);
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// --- the journal ------------------------------------------------------------------------------

// The next version of the journal is written to "UPGRADE.TMP.XXXXXX" (made
// new under an unpredictable name, never through a link, held while it is
// written), then renamed over the journal, whose permissions and group it
// keeps. One a killed upgrade left is removed by the next write.
Status write_journal(const ProgramState& st, const UpgradeJournal& j) {
  const std::string text = std::string(kJournalHead) + "\nTABLE=" + j.table + "\nSTEP=" + j.step + "\n";
  const std::string dir = dir_of(st.data_file(kJournalFile));
  (void)remove_stale_scratch(dir, kJournalTemp);  // best-effort tidying of dead runs' leftovers
  std::string temp;
  {
    auto f = File::create_scratch(dir, kJournalTemp, temp);
    if (!f) return f.error();
    // Held while written, so that another's clean-up leaves it alone; without it the write goes on.
    (void)f->try_lock(kShareLockPos, 1, LockKind::Exclusive);
    auto old = File::open(st.data_file(kJournalFile));
    f->match_mode(old ? &*old : nullptr);
    Status s = f->write_at(0, text.data(), text.size());
    if (s) s = f->sync();
    if (s) s = rename_file(temp, st.data_file(kJournalFile));
    if (!s) {
      (void)erase_file(temp);  // clean-up after the failure returned
      return s;
    }
  }
  return sync_directory(st.MDATAPATH);
}

Status erase_journal(const ProgramState& st) {
  if (auto s = erase_file(st.data_file(kJournalFile)); !s && s.error().code != ErrorCode::NotFound) return s;
  return sync_directory(st.MDATAPATH);
}

// --- the old record -------------------------------------------------------------------------------

// The fields of the current DPREV record by name, read before the new record
// is written in the other work area.
class OldRecord {
 public:
  void read(const Session& db) {
    values_.clear();
    for (int pos = 1; pos <= db.field_count(); ++pos) {
      const FieldDef& d = db.field_def(pos);
      Value v{d.type, {}, 0.0, false, {}};
      switch (d.type) {
        case FieldType::Character:
          v.c = db.get_c(d.name);
          break;
        case FieldType::Numeric:
          v.n = db.get_n(d.name);
          break;
        case FieldType::Logical:
          v.l = db.get_l(d.name);
          break;
        case FieldType::Date:
          v.d = db.get_d(d.name);
          break;
      }
      values_[util::upper(d.name)] = std::move(v);
    }
  }
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  std::string c(const std::string& name) const { return has(name) ? values_.at(name).c : std::string(); }
  double n(const std::string& name) const { return has(name) ? values_.at(name).n : 0.0; }
  bool l(const std::string& name) const { return has(name) && values_.at(name).l; }
  util::Date d(const std::string& name) const { return has(name) ? values_.at(name).d : util::Date{}; }

 private:
  struct Value {
    FieldType type;
    std::string c;
    double n;
    bool l;
    util::Date d;
  };
  std::map<std::string, Value> values_;
};

// The value the upgrade gives field `f` of the new record from the old one,
// as the field table says (none for a field filled by a step of its own).
FieldValue upgraded_value(const FieldSpec& f, const OldRecord& old) {
  const std::string& name = f.def.name;
  const auto old_value = [&]() -> FieldValue {
    switch (f.def.type) {
      case FieldType::Character:
        return old.c(name);
      case FieldType::Numeric:
        return old.n(name);
      case FieldType::Logical:
        return old.l(name);
      case FieldType::Date:
        return old.d(name);
    }
    return {};
  };
  switch (f.fill) {
    case Fill::Copy:
      return old_value();
    case Fill::OrDefault:
      if (f.def.type == FieldType::Character && util::trim(old.c(name)).empty()) return f.upgrade_default();
      if (f.def.type == FieldType::Numeric && old.n(name) == 0.0) return f.upgrade_default();
      return old_value();
    case Fill::IfThere:
      return old.has(name) ? old_value() : f.upgrade_default();
    case Fill::Trimmed:
      return util::trim(old.c(name));
    case Fill::Fixed:
      return f.upgrade_default();
    case Fill::OwnStep:
      break;
  }
  return {};
}

// The status of a person from an older table: its USERSTAT, else what the
// older layout's logical USERGONE says; with neither the status stays blank.
std::string upgraded_status(const OldRecord& old) {
  if (old.has("USERSTAT")) return old.c("USERSTAT");
  if (old.has("USERGONE")) return old.l("USERGONE") ? "O" : "I";
  return {};
}

// Fills the new record (current in work area 1) from the old one, field by
// field as the table's field list says; the first failed write stops the rest.
Status fill_record(Session& db, const TableDef& t, const OldRecord& old) {
  for (const FieldSpec& f : t.spec()) {
    const FieldValue v = f.fill == Fill::OwnStep ? FieldValue(upgraded_status(old)) : upgraded_value(f, old);
    if (Status s = put_value(db, f.def, v); !s) return s;
  }
  return {};
}

// --- the conversion ---------------------------------------------------------------------------------

class NoMeters final : public VersionMeters {
 public:
  void disable_buttons() override {}
  void set_meter(int, int) override {}
};

class Converter {
 public:
  Converter(Env& env, VersionMeters& meters, const UpgradeHooks& hooks) : env_(env), meters_(meters), hooks_(hooks) {}

  Status run(std::size_t first, std::string step) {
    // Tables finished before an interruption show as full; so does one that
    // only lacked its index files.
    for (std::size_t i = 0; i < first; ++i) meters_.set_meter(meter_id(i), 100);
    if (step == kStepIndex) meters_.set_meter(meter_id(first), 100);
    for (std::size_t i = first; i < tables().size(); ++i) {
      if (step == kStepSave) {
        if (auto s = save(i); !s) return s;
        step = kStepCopy;
      }
      if (step == kStepCopy) {
        if (auto s = copy(i); !s) return s;
        step = kStepIndex;
      }
      if (auto s = index(i); !s) return s;
      step = kStepSave;
    }
    return {};
  }

 private:
  std::string path(const char* file) const { return env_.st.data_file(file); }
  void reached(const TableDef& t, const char* what) {
    if (hooks_.at_step) hooks_.at_step(std::string(t.file) + " " + what);
  }
  Status in_use(const std::string& file) const {
    return make_error(ErrorCode::InUse, file + " is in use on another workstation");
  }

  // The table's name is missing while SAVE.DB holds its data: where the file
  // system keeps hard links the name is given back, so that it never goes
  // missing from here on; where it keeps none, the table was moved aside by
  // the rename and the copy puts the new table under its name.
  Status restore_name(const TableDef& t) {
    if (file_exists(path(t.file)) || !file_exists(path(kSaveFile))) return {};
    Status s = link_file(path(kSaveFile), path(t.file));
    if (!s) return s.error().code == ErrorCode::Unsupported ? Status() : s;
    return sync_directory(env_.st.MDATAPATH);
  }

  bool has_current_layout(const TableDef& t) {
    Session& db = env_.db;
    db.select(1);
    bool same = db.use(path(t.file), t.alias, OpenMode::Shared);
    if (same) {
      const auto& fields = t.fields();
      same = db.field_count() == static_cast<int>(fields.size());
      for (int pos = 1; same && pos <= db.field_count(); ++pos) {
        const FieldDef have = db.field_def(pos), want = fields[static_cast<std::size_t>(pos - 1)];
        same = have.name == want.name && have.type == want.type && have.width == want.width &&
               have.decimals == want.decimals;
      }
    }
    db.close_all();
    return same;
  }

  Status save(std::size_t i) {
    const TableDef& t = tables()[i];
    const std::string table = path(t.file), saved = path(kSaveFile);
    if (auto s = restore_name(t); !s) return s;
    if (!file_exists(table) && !file_exists(saved))
      return make_error(ErrorCode::NotFound, std::string(t.file) + " is missing");
    if (file_exists(table) && file_exists(saved)) {
      if (!same_file(table, saved))
        return make_error(ErrorCode::Invalid, std::string(kSaveFile) + " is not the previous " + t.file +
                                                  ": move it out of the data directory");
    } else if (file_exists(table)) {
      // A second name where the file system keeps hard links; where it keeps
      // none (many SMB shares), the table is renamed to SAVE.DB and its name
      // stays missing until the new table takes it.
      Status s = link_file(table, saved);
      if (!s && s.error().code == ErrorCode::Unsupported) s = rename_file(table, saved);
      if (s) s = sync_directory(env_.st.MDATAPATH);
      if (!s) return s;
    }
    if (auto s = write_journal(env_.st, {t.file, kStepCopy}); !s) return s;
    reached(t, "saved");
    return {};
  }

  Status copy(std::size_t i) {
    const TableDef& t = tables()[i];
    const std::string table = path(t.file), saved = path(kSaveFile), fresh = path(kNewFile);
    if (!file_exists(saved)) return make_error(ErrorCode::NotFound, std::string(kSaveFile) + " is missing");
    if (auto s = restore_name(t); !s) return s;
    if (file_exists(table) && !same_file(table, saved)) {
      // The new table was renamed into place before the journal moved on.
      // Anything else under the table's name (changed by another program
      // meanwhile) is neither overwritten nor taken for converted.
      if (!has_current_layout(t))
        return make_error(ErrorCode::Invalid, std::string(t.file) +
                                                  " was replaced while its upgrade was interrupted; " + kSaveFile +
                                                  " holds its previous data");
      return write_journal(env_.st, {t.file, kStepIndex});
    }
    if (file_exists(fresh))
      if (auto s = erase_file(fresh); !s) return s;
    if (auto s = Session::create_table(fresh, t.fields()); !s) return s;
    keep_mode(fresh, saved);
    Status s = fill(i, fresh, saved);
    if (s) reached(t, "copied");
    if (s) s = rename_file(fresh, table);
    if (s) s = sync_directory(env_.st.MDATAPATH);
    env_.db.close_all();
    if (!s) return s;
    reached(t, "replaced");
    return write_journal(env_.st, {t.file, kStepIndex});
  }

  // Copies the live records of SAVE.DB (work area 2, DPREV) into the new table
  // (work area 1), moving the table's meter, and flushes and closes the new
  // table; DPREV is left open and current.
  Status fill(std::size_t i, const std::string& fresh, const std::string& saved) {
    const TableDef& t = tables()[i];
    Session& db = env_.db;
    db.select(1);
    if (!db.use(fresh, t.alias, OpenMode::Exclusive)) return db.neterr() ? in_use(kNewFile) : Status(db.last_error());
    db.select(2);
    // Exclusive: no other workstation may write the old data while it is copied.
    if (!db.use(saved, kPrevAlias, OpenMode::Exclusive)) return db.neterr() ? in_use(t.file) : Status(db.last_error());
    const bool first_only = std::string(t.file) == kSystFile;
    std::uint32_t count = 0;
    if (first_only) {
      count = 1;
    } else {
      for (db.go_top(); !db.eof(); db.skip()) ++count;
    }
    std::uint32_t counter = 0;
    meters_.set_meter(meter_id(i), 0);
    OldRecord old;
    for (db.go_top(); !db.eof() && counter < count; db.skip()) {
      ++counter;
      meters_.set_meter(meter_id(i), static_cast<int>(counter * 100ULL / count));
      env_.pump.process_pending_events();
      old.read(db);
      db.select(1);
      if (!db.append_blank()) return db.last_error();
      if (Status s = fill_record(db, t, old); !s) return s;
      // Written now, so that a write that fails stops the copy (the next
      // append would write it and let the failure pass).
      if (Status s = db.flush(); !s) return s;
      db.select(2);
      if (hooks_.after_record) hooks_.after_record(t.file, counter);
    }
    // DPREV stays open (and so the old data locked) until the new table has
    // taken the table's name.
    db.select(1);
    Status s = db.commit();
    db.close();
    db.select(2);
    return s;
  }

  Status index(std::size_t i) {
    const TableDef& t = tables()[i];
    Session& db = env_.db;
    if (!t.indexes.empty()) {
      db.select(1);
      if (!db.use(path(t.file), t.alias, OpenMode::Exclusive))
        return db.neterr() ? in_use(t.file) : Status(db.last_error());
      Status s = build_indexes(env_, t);
      db.close_all();
      if (!s) return s;
      for (const IndexDef& ix : t.indexes) {
        auto f = File::open(path(ix.file));
        if (!f) return f.error();
        if (auto synced = f->sync(); !synced) return synced;
      }
    }
    reached(t, "indexed");
    if (auto s = erase_file(path(kSaveFile)); !s && s.error().code != ErrorCode::NotFound) return s;
    if (auto s = sync_directory(env_.st.MDATAPATH); !s) return s;
    reached(t, "erased");
    if (i + 1 < tables().size()) return write_journal(env_.st, {tables()[i + 1].file, kStepSave});
    return erase_journal(env_.st);
  }

  Env& env_;
  VersionMeters& meters_;
  const UpgradeHooks& hooks_;
};

// Every table is there and no other workstation has one open.
Status check_tables_free(Env& env) {
  Session& db = env.db;
  db.select(1);
  for (const TableDef& t : tables()) {
    const std::string file = env.st.data_file(t.file);
    if (!file_exists(file)) return make_error(ErrorCode::NotFound, std::string(t.file) + " is missing");
    const bool opened = db.use(file, t.alias, OpenMode::Exclusive);
    const bool busy = !opened && db.neterr();
    const Error error = opened ? Error{} : db.last_error();
    db.close_all();
    if (busy) return make_error(ErrorCode::InUse, std::string(t.file) + " is in use on another workstation");
    if (!opened) return error;
  }
  return {};
}

std::string resume_text(const UpgradeJournal& j) {
  std::string what;
  if (j.step == kStepSave)
    what = j.table + " was converted from the start";
  else if (j.step == kStepCopy)
    what = j.table + " was converted again from its saved copy " + kSaveFile;
  else
    what = "the index files of " + j.table + " were rebuilt";
  return "A data upgrade had been interrupted while converting " + j.table + ". It has now been completed: " + what +
         ", and the tables after it were converted. No record was lost.";
}

}  // namespace

Result<std::optional<UpgradeJournal>> read_upgrade_journal(const ProgramState& st) {
  const std::string file = st.data_file(kJournalFile);
  if (!file_exists(file)) return std::optional<UpgradeJournal>();
  std::ifstream in(file, std::ios::binary);
  std::string head, table, step;
  std::getline(in, head);
  std::getline(in, table);
  std::getline(in, step);
  const auto bad = [&] {
    return make_error(ErrorCode::Corrupt, file +
                                              " is damaged: move it out of the data directory only after "
                                              "checking the tables by hand");
  };
  if (!in || head != kJournalHead || table.rfind("TABLE=", 0) != 0 || step.rfind("STEP=", 0) != 0) return bad();
  UpgradeJournal j{table.substr(6), step.substr(5)};
  if (table_index(j.table) < 0 || (j.step != kStepSave && j.step != kStepCopy && j.step != kStepIndex)) return bad();
  return std::optional<UpgradeJournal>(j);
}

bool upgrade_pending(const ProgramState& st) { return file_exists(st.data_file(kJournalFile)); }

Result<bool> upgrade_needed(Env& env) {
  auto journal = read_upgrade_journal(env.st);
  if (!journal) return journal.error();
  if (*journal) return true;
  Session& db = env.db;
  if (!db.use(env.st.data_file(kSystFile), kSystAlias, OpenMode::Shared)) {
    db.close_all();
    return false;
  }
  bool needed = db.field_pos("SYSTWIN3") == 0;
  if (!needed) {
    db.go_top();
    needed = db.get_c("SYSTWIN3") != kDataVersion;
  }
  db.close_all();
  return needed;
}

Status recover_left_save(Env& env, util::MessageBoxes& boxes) {
  const ProgramState& st = env.st;
  const std::string saved = st.data_file(kSaveFile);
  if (!file_exists(saved)) return {};
  const auto stop = [&](const std::string& text) {
    boxes.stop(text, kUpgradeTitle);
    return make_error(ErrorCode::Invalid, text);
  };
  auto journal = read_upgrade_journal(st);
  if (!journal) return stop(journal.error().message);

  std::string table;
  if (*journal) {
    table = (*journal)->table;
  } else {
    // SAVE.DB from an earlier program: its fields tell which table it was.
    Session& db = env.db;
    db.select(1);
    if (!db.use(saved, kPrevAlias, OpenMode::Shared)) {
      const std::string why = db.neterr() ? std::string("it is in use") : db.last_error().message;
      db.close_all();
      return stop(std::string(kSaveFile) + ", left by an interrupted data upgrade, cannot be read (" + why +
                  "). Nothing was changed: move it out of the data directory, then start again.");
    }
    if (db.field_pos("SYSTNAME"))
      table = kSystFile;
    else if (db.field_pos("ACTYNAME"))
      table = kActyFile;
    else if (db.field_pos("ERRSNAME"))
      table = kErrsFile;
    else if (db.field_pos("USERNAME"))
      table = kUserFile;
    db.close_all();
    if (table.empty())
      return stop(std::string(kSaveFile) +
                  " is not one of the board's tables. Nothing was changed: move it out "
                  "of the data directory, then start again.");
    if (file_exists(st.data_file(table)))
      return stop(std::string(kSaveFile) + " holds the previous " + table +
                  ", left by an interrupted data upgrade, and " + table +
                  " exists too. Nothing was changed: move one of them out of the data directory, then "
                  "start again.");
    if (auto s = write_journal(st, {table, kStepSave}); !s) return stop(s.error().message);
  }
  if (file_exists(st.data_file(table))) return {};
  Status back = link_file(saved, st.data_file(table));
  if (!back && back.error().code == ErrorCode::Unsupported) {
    // No hard links here: the conversion had moved the table aside by
    // renaming it. Unless a conversion is at work on it right now (it holds
    // SAVE.DB open), SAVE.DB takes the table's name again and the conversion
    // of this table starts again from its first step.
    Session& db = env.db;
    db.select(1);
    const bool free = db.use(saved, kPrevAlias, OpenMode::Exclusive);
    const bool busy = !free && db.neterr();
    db.close_all();
    if (busy)
      return stop(std::string(kSaveFile) +
                  " is in use: a data upgrade is running on another workstation. "
                  "Start again when it has finished.");
    back = write_journal(st, {table, kStepSave});
    if (back) back = rename_file(saved, st.data_file(table));
  }
  if (back) back = sync_directory(st.MDATAPATH);
  if (!back) return stop(back.error().message);
  // With a journal the conversion's own resumption tells the person; without
  // one the table had gone missing from an earlier program's conversion.
  if (!*journal)
    boxes.info(table + " was missing after an interrupted data upgrade. It has been restored from " + kSaveFile +
                   ", which held its previous data, and the upgrade resumes from it.",
               kUpgradeTitle);
  return {};
}

Status VER_UPDA2(Env& env, bool convert, VersionMeters& meters, const UpgradeHooks& hooks) {
  Session& db = env.db;
  db.close_all();
  if (!convert) return make_error(ErrorCode::Cancelled, "data upgrade: quit");
  meters.disable_buttons();
  auto journal = read_upgrade_journal(env.st);
  if (!journal) return journal.error();
  if (auto s = check_tables_free(env); !s) return s;
  std::size_t first = 0;
  std::string step = kStepSave;
  if (*journal) {
    first = static_cast<std::size_t>(table_index((*journal)->table));
    step = (*journal)->step;
  } else {
    // With no journal, these names belong to someone else: never erased here.
    for (const char* scratch : {kSaveFile, kNewFile})
      if (file_exists(env.st.data_file(scratch)))
        return make_error(ErrorCode::Invalid,
                          std::string(scratch) + " is in the data directory: move it out before the upgrade");
    if (auto s = write_journal(env.st, {kSystFile, kStepSave}); !s) return s;
  }
  const bool hidden = db.deleted_hidden();
  db.set_deleted(true);
  Status s = Converter(env, meters, hooks).run(first, step);
  db.close_all();
  db.set_deleted(hidden);
  if (!s && !file_exists(env.st.data_file(kSaveFile))) {
    // Stopped before the first table was moved aside: nothing has changed,
    // so nothing is left to resume.
    auto now = read_upgrade_journal(env.st);
    if (now && *now && (*now)->table == kSystFile && (*now)->step == kStepSave)
      (void)erase_journal(env.st);  // a journal left is resumed harmlessly
  }
  return s;
}

Status VER_UPDA1(Env& env, VersionDialog& dialog, util::MessageBoxes& boxes, const UpgradeHooks& hooks) {
  auto journal = read_upgrade_journal(env.st);
  if (!journal) {
    boxes.stop(journal.error().message, kUpgradeTitle);
    return journal.error();
  }
  Status result;
  const bool converted = dialog.run([&](VersionMeters& meters) { result = VER_UPDA2(env, true, meters, hooks); });
  if (!converted) {
    NoMeters none;
    return VER_UPDA2(env, false, none, hooks);
  }
  if (!result) {
    boxes.stop("The data upgrade could not be completed: " + result.error().message +
                   ". The tables keep all their records; the upgrade is offered again at the next start.",
               kUpgradeTitle);
    return result;
  }
  if (*journal) boxes.info(resume_text(**journal), kUpgradeTitle);
  return {};
}

Status VER_CHEK(Env& env, VersionDialog& dialog, util::MessageBoxes& boxes, const UpgradeHooks& hooks) {
  auto needed = upgrade_needed(env);
  if (!needed) {
    boxes.stop(needed.error().message, kUpgradeTitle);
    return needed.error();
  }
  env.db.close_all();
  if (!*needed) return {};
  return VER_UPDA1(env, dialog, boxes, hooks);
}

}  // namespace tavlex::store
