#include "store/session.h"

#include <cstdlib>
#include <filesystem>

#include "store/dbf.h"
#include "store/key_expr.h"
#include "store/ntx.h"
#include "store/workarea.h"
#include "util/text.h"

namespace tavlex::store {

namespace {
constexpr int kAreas = 250;
constexpr std::uint32_t kChunk = 1024;  // records read at a time by whole-table passes
}  // namespace

struct Session::Impl {
  std::vector<WorkArea> areas = std::vector<WorkArea>(kAreas + 1);  // [0] unused
  int current = 1;
  bool hide_deleted = true;
  bool neterr = false;
  Error last_error{ErrorCode::Io, ""};

  void error(const Error& e) { last_error = e; }
  bool check(const Status& s) {
    if (!s) last_error = s.error();
    return s.ok();
  }

  // --- the record buffer ------------------------------------------------------

  // Writes the current record's changes and brings its keys up to date in every order.
  Status flush(WorkArea& a) {
    if (!a.used() || !a.dirty || a.eof) {
      a.dirty = false;
      return {};
    }
    a.dirty = false;
    Status result = a.dbf->write_record(a.recno, a.rec);
    if (result) {
      for (auto& o : a.orders) {
        const std::string key = o.expr.eval(a.rec, a.recno);
        Status s;
        if (a.appended) {
          s = o.ntx->insert({key, a.recno});
        } else {
          const std::string old = o.expr.eval(a.orig, a.recno);
          if (old != key) s = o.ntx->replace({old, a.recno}, {key, a.recno});
        }
        if (!s && result) result = s;
      }
      a.orig = a.rec;
      a.appended = false;
    }
    if (!result) last_error = result.error();
    return result;
  }

  void set_eof(WorkArea& a) {
    const std::uint32_t count = a.dbf ? a.dbf->cached_count() : 0;
    a.recno = count + 1;
    a.rec = a.dbf ? a.dbf->blank_record() : std::string();
    a.orig = a.rec;
    a.dirty = a.appended = false;
    a.eof = true;
    a.found = false;
  }

  // Reads record n into the buffer; eof when it is not there.
  bool load(WorkArea& a, std::uint32_t n) {
    if (auto s = a.dbf->read_record(n, a.orig); !s) {
      if (s.error().code != ErrorCode::NotFound) last_error = s.error();
      set_eof(a);
      return false;
    }
    a.rec = a.orig;  // reuses the buffer
    a.recno = n;
    a.dirty = a.appended = false;
    a.eof = false;
    return true;
  }

  bool visible(const WorkArea& a) const { return !(hide_deleted && !a.rec.empty() && a.rec[0] == '*'); }

  // --- record number order ---------------------------------------------------------

  // From record n on in direction dir (+1/-1), the first visible record.
  bool settle_natural(WorkArea& a, std::int64_t n, int dir) {
    const auto count = static_cast<std::int64_t>(a.dbf->cached_count());
    for (; n >= 1 && n <= count; n += dir)
      if (load(a, static_cast<std::uint32_t>(n)) && visible(a)) return true;
    return false;
  }

  // --- index order --------------------------------------------------------------------

  std::optional<NtxEntry> take(Result<std::optional<NtxEntry>>&& r) {
    if (!r) {
      last_error = r.error();
      return std::nullopt;
    }
    return std::move(r).value();
  }

  // From entry e on in direction dir, the first entry whose record is visible;
  // the record is loaded. None when the order runs out.
  std::optional<NtxEntry> settle_index(WorkArea& a, Order& o, std::optional<NtxEntry> e, int dir) {
    while (e) {
      if (load(a, e->recno) && visible(a)) return e;
      e = take(dir > 0 ? o.ntx->next(*e) : o.ntx->prev(*e));
    }
    return std::nullopt;
  }

  NtxEntry current_entry(WorkArea& a, Order& o) { return {o.expr.eval(a.orig, a.recno), a.recno}; }

  // --- moves ----------------------------------------------------------------------------

  void go_top(WorkArea& a) {
    a.found = false;
    bool ok;
    if (Order* o = a.controlling()) {
      ok = settle_index(a, *o, take(o->ntx->first()), +1).has_value();
    } else {
      if (auto c = a.dbf->record_count(); !c) last_error = c.error();
      ok = settle_natural(a, 1, +1);
    }
    if (!ok) {
      set_eof(a);
      a.bof = true;
      return;
    }
    a.bof = false;
  }

  void go_bottom(WorkArea& a) {
    a.found = false;
    a.bof = false;
    bool ok;
    if (Order* o = a.controlling()) {
      ok = settle_index(a, *o, take(o->ntx->last()), -1).has_value();
    } else {
      // Natural order starts from the last record: re-read the count first.
      if (auto c = a.dbf->record_count(); !c) last_error = c.error();
      ok = settle_natural(a, a.dbf->cached_count(), -1);
    }
    if (!ok) {
      set_eof(a);
      a.bof = true;
    }
  }

  void skip(WorkArea& a, std::int64_t n) {
    a.found = false;
    if (n == 0) {
      if (!a.eof) load(a, a.recno);
      return;
    }
    if (a.eof) {
      if (n > 0) return;
      go_bottom(a);  // one step back from the end
      if (a.eof) return;
      ++n;
    }
    a.bof = false;
    const int dir = n > 0 ? +1 : -1;
    for (std::int64_t i = 0; i < (n > 0 ? n : -n); ++i) {
      bool ok;
      if (Order* o = a.controlling()) {
        const NtxEntry at = current_entry(a, *o);
        ok = settle_index(a, *o, take(dir > 0 ? o->ntx->next(at) : o->ntx->prev(at)), dir).has_value();
      } else {
        if (dir > 0 && a.recno >= a.dbf->cached_count()) {
          if (auto c = a.dbf->record_count(); !c) last_error = c.error();
        }
        ok = settle_natural(a, static_cast<std::int64_t>(a.recno) + dir, dir);
      }
      if (!ok) {
        if (dir > 0) {
          set_eof(a);
        } else {
          go_top(a);
          a.bof = true;
        }
        return;
      }
    }
  }
};

// --- work areas ----------------------------------------------------------------------

Session::Session() : impl_(std::make_unique<Impl>()) {}
Session::~Session() { close_all(); }

WorkArea& Session::area() { return impl_->areas[static_cast<std::size_t>(impl_->current)]; }
const WorkArea& Session::area() const { return impl_->areas[static_cast<std::size_t>(impl_->current)]; }

void Session::set_deleted(bool hide) { impl_->hide_deleted = hide; }
bool Session::deleted_hidden() const { return impl_->hide_deleted; }

void Session::select(int n) {
  if (n == 0) {  // the first free area
    for (int i = 1; i <= kAreas; ++i)
      if (!impl_->areas[static_cast<std::size_t>(i)].used()) {
        impl_->current = i;
        return;
      }
    return;
  }
  if (n >= 1 && n <= kAreas) impl_->current = n;
}

int Session::selected() const { return impl_->current; }

bool Session::select_alias(std::string_view alias) {
  const std::string want = util::upper(util::trim(alias));
  for (int i = 1; i <= kAreas; ++i) {
    const auto& a = impl_->areas[static_cast<std::size_t>(i)];
    if (a.used() && a.alias == want) {
      impl_->current = i;
      return true;
    }
  }
  return false;
}

bool Session::used() const { return area().used(); }
std::string Session::alias() const { return area().alias; }

// --- opening and closing -------------------------------------------------------------------

bool Session::use(const std::string& path, const std::string& alias, OpenMode mode) {
  close();
  impl_->neterr = false;
  std::string name = util::upper(util::trim(alias));
  if (name.empty()) name = util::upper(std::filesystem::path(path).stem().string());
  for (int i = 1; i <= kAreas; ++i) {
    const auto& other = impl_->areas[static_cast<std::size_t>(i)];
    if (i != impl_->current && other.used() && other.alias == name) {
      impl_->error(make_error(ErrorCode::Invalid, "alias " + name + " is already in use"));
      return false;
    }
  }
  auto t = DbfTable::open(path, mode);
  if (!t) {
    impl_->error(t.error());
    if (t.error().code == ErrorCode::InUse) impl_->neterr = true;
    return false;
  }
  WorkArea& a = area();
  a.dbf = std::move(*t);
  a.alias = name;
  impl_->go_top(a);
  return true;
}

bool Session::neterr() const { return impl_->neterr; }
const Error& Session::last_error() const { return impl_->last_error; }

void Session::close() {
  WorkArea& a = area();
  if (!a.used()) return;
  (void)impl_->flush(a);
  a.dbf->unlock_all();
  a = WorkArea{};
}

void Session::close_all() {
  for (int i = 1; i <= kAreas; ++i) {
    impl_->current = i;
    close();
  }
  impl_->current = 1;
}

// --- orders -----------------------------------------------------------------------------------

void Session::ord_list_clear() {
  WorkArea& a = area();
  (void)impl_->flush(a);
  a.orders.clear();
  a.order = 0;
}

Status Session::ord_list_add(const std::string& ntx_path) {
  WorkArea& a = area();
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open in work area " + std::to_string(selected()));
  (void)impl_->flush(a);
  auto ntx = NtxIndex::open(ntx_path, a.dbf->exclusive() ? NtxOpen::Exclusive : NtxOpen::Shared);
  if (!ntx) {
    if (ntx.error().code == ErrorCode::InUse) impl_->neterr = true;
    impl_->error(ntx.error());
    return ntx.error();
  }
  auto expr = KeyExpr::compile((*ntx)->key_expression(), a.dbf->fields());
  if (!expr) {
    impl_->error(expr.error());
    return expr.error();
  }
  if (expr->key_len() != (*ntx)->key_len() || (expr->numeric() && expr->key_dec() != (*ntx)->key_dec())) {
    Error e = make_error(ErrorCode::Damaged, ntx_path + ": key length " + std::to_string((*ntx)->key_len()) +
                                                 " in the header, but \"" + expr->text() + "\" gives " +
                                                 std::to_string(expr->key_len()));
    impl_->error(e);
    return e;
  }
  a.orders.push_back({ntx_path, std::move(*ntx), std::move(*expr)});
  if (a.orders.size() == 1) a.order = 1;
  return {};
}

void Session::set_order(int n) {
  WorkArea& a = area();
  if (n >= 0 && n <= static_cast<int>(a.orders.size())) a.order = n;
}

int Session::index_ord() const { return area().order; }

std::string Session::order_key(int n) const {
  const WorkArea& a = area();
  if (n < 1 || n > static_cast<int>(a.orders.size())) return {};
  return a.orders[static_cast<std::size_t>(n - 1)].ntx->key_expression();
}

// --- positioning ----------------------------------------------------------------------------

bool Session::seek(std::string_view key, bool soft) {
  WorkArea& a = area();
  if (!a.used()) return false;
  (void)impl_->flush(a);
  a.bof = false;
  Order* o = a.controlling();
  if (!o) {
    impl_->error(make_error(ErrorCode::Invalid, "seek without a controlling order"));
    impl_->set_eof(a);
    return false;
  }
  std::string search(key.substr(0, static_cast<std::size_t>(o->expr.key_len())));
  if (o->expr.numeric()) {  // a number given as text is looked up in its key form
    const std::string t = util::trim(key);
    char* end = nullptr;
    const double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (!t.empty() && end && *end == '\0') search = ntx_numeric_key(v, o->expr.key_len(), o->expr.key_dec());
  }
  auto matches = [&](const NtxEntry& e) { return e.key.compare(0, search.size(), search) == 0; };
  auto candidate = impl_->take(o->ntx->seek(search));
  if (!candidate || (!soft && !matches(*candidate))) {
    impl_->set_eof(a);
    return false;
  }
  auto reached = impl_->settle_index(a, *o, candidate, +1);
  if (!reached) {
    impl_->set_eof(a);
    return false;
  }
  a.found = matches(*reached);
  if (!a.found && !soft) impl_->set_eof(a);  // the filter moved past every match
  return a.found;
}

bool Session::found() const { return area().found; }
bool Session::eof() const { return !area().used() || area().eof; }
bool Session::bof() const { return !area().used() || area().bof; }

void Session::go_top() {
  WorkArea& a = area();
  if (!a.used()) return;
  (void)impl_->flush(a);
  impl_->go_top(a);
}

void Session::go_bottom() {
  WorkArea& a = area();
  if (!a.used()) return;
  (void)impl_->flush(a);
  impl_->go_bottom(a);
}

void Session::go_to(std::uint32_t recno) {
  WorkArea& a = area();
  if (!a.used()) return;
  (void)impl_->flush(a);
  a.found = a.bof = false;
  if (recno == 0 || !impl_->load(a, recno)) impl_->set_eof(a);
}

void Session::skip(std::int64_t n) {
  WorkArea& a = area();
  if (!a.used()) return;
  (void)impl_->flush(a);
  impl_->skip(a, n);
}

std::uint32_t Session::recno() const { return area().recno; }

std::uint32_t Session::lastrec() {
  WorkArea& a = area();
  if (!a.used()) return 0;
  auto c = a.dbf->record_count();
  if (!c) {
    impl_->error(c.error());
    return a.dbf->cached_count();
  }
  return *c;
}

// --- records -----------------------------------------------------------------------------------

bool Session::append_blank() {
  WorkArea& a = area();
  if (!a.used()) return false;
  (void)impl_->flush(a);
  a.dbf->unlock_all();
  auto n = a.dbf->append(a.dbf->blank_record());
  if (!n) {
    impl_->error(n.error());
    impl_->neterr = true;
    return false;
  }
  a.recno = *n;
  a.rec = a.orig = a.dbf->blank_record();
  a.dirty = a.appended = true;
  a.eof = a.bof = a.found = false;
  return true;
}

bool Session::rlock() {
  WorkArea& a = area();
  if (!a.used() || a.eof) return false;
  if (a.dbf->exclusive() || a.dbf->is_record_locked(a.recno)) return true;
  (void)impl_->flush(a);
  a.dbf->unlock_all();  // one record lock at a time, as RLOCK() does
  if (!a.dbf->lock_record(a.recno)) {
    impl_->error(make_error(ErrorCode::Locked, a.dbf->path() + ": record " + std::to_string(a.recno) +
                                                   " is locked by another workstation"));
    return false;
  }
  impl_->load(a, a.recno);  // what the last holder of the lock wrote
  return true;
}

bool Session::flock() {
  WorkArea& a = area();
  if (!a.used()) return false;
  if (a.dbf->exclusive() || a.dbf->file_locked()) return true;
  (void)impl_->flush(a);
  if (!a.dbf->lock_file()) {
    impl_->error(make_error(ErrorCode::Locked, a.dbf->path() + ": locked by another workstation"));
    return false;
  }
  if (!a.eof) impl_->load(a, a.recno);
  return true;
}

void Session::unlock() {
  WorkArea& a = area();
  if (!a.used()) return;
  (void)impl_->flush(a);
  a.dbf->unlock_all();
}

bool Session::is_deleted() const {
  const WorkArea& a = area();
  return a.used() && !a.eof && !a.rec.empty() && a.rec[0] == '*';
}

namespace {
Status writable(const WorkArea& a) {
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open");
  if (a.eof) return make_error(ErrorCode::Invalid, a.dbf->path() + ": no current record (end of file)");
  if (!a.dbf->can_write(a.recno))
    return make_error(ErrorCode::Locked, a.dbf->path() + ": record " + std::to_string(a.recno) + " is not locked");
  return {};
}
}  // namespace

Status Session::delete_record() {
  WorkArea& a = area();
  if (auto s = writable(a); !impl_->check(s)) return s;
  a.rec[0] = '*';
  a.dirty = true;
  return {};
}

Status Session::recall() {
  WorkArea& a = area();
  if (auto s = writable(a); !impl_->check(s)) return s;
  a.rec[0] = ' ';
  a.dirty = true;
  return {};
}

Status Session::commit() {
  WorkArea& a = area();
  if (!a.used()) return {};
  Status result = impl_->flush(a);
  if (auto s = a.dbf->sync(); !s && result) result = s;
  for (auto& o : a.orders)
    if (auto s = o.ntx->sync(); !s && result) result = s;
  impl_->check(result);
  return result;
}

// --- fields ------------------------------------------------------------------------------------------

int Session::field_pos(std::string_view name) const {
  const WorkArea& a = area();
  return a.used() ? a.dbf->field_index(name) + 1 : 0;
}

int Session::field_count() const {
  const WorkArea& a = area();
  return a.used() ? static_cast<int>(a.dbf->fields().size()) : 0;
}

const FieldDef& Session::field_def(int pos) const {
  static const FieldDef none{"", FieldType::Character, 0, 0};
  const WorkArea& a = area();
  if (!a.used() || pos < 1 || pos > field_count()) return none;
  return a.dbf->fields()[static_cast<std::size_t>(pos - 1)].def;
}

namespace {
const DbfField* find_field(const WorkArea& a, std::string_view name) {
  if (!a.used()) return nullptr;
  const int i = a.dbf->field_index(name);
  return i < 0 ? nullptr : &a.dbf->fields()[static_cast<std::size_t>(i)];
}

std::string_view field_bytes(const WorkArea& a, const DbfField& f) {
  return std::string_view(a.rec).substr(f.offset, static_cast<std::size_t>(f.def.width));
}
}  // namespace

std::string Session::get_c(std::string_view name) const {
  const DbfField* f = find_field(area(), name);
  return f ? std::string(field_bytes(area(), *f)) : std::string();
}

double Session::get_n(std::string_view name) const {
  const DbfField* f = find_field(area(), name);
  return f ? decode_n(field_bytes(area(), *f)) : 0.0;
}

bool Session::get_l(std::string_view name) const {
  const DbfField* f = find_field(area(), name);
  return f && decode_l(field_bytes(area(), *f));
}

util::Date Session::get_d(std::string_view name) const {
  const DbfField* f = find_field(area(), name);
  return f ? decode_d(field_bytes(area(), *f)) : util::Date{};
}

namespace {
Result<const DbfField*> field_for_write(const WorkArea& a, std::string_view name, FieldType type) {
  if (auto s = writable(a); !s) return s.error();
  const DbfField* f = find_field(a, name);
  if (!f) return make_error(ErrorCode::NotFound, a.dbf->path() + ": no field " + std::string(name));
  if (f->def.type != type)
    return make_error(ErrorCode::Invalid, a.dbf->path() + ": field " + f->def.name + " is of type " +
                                              std::string(1, static_cast<char>(f->def.type)));
  return f;
}
}  // namespace

namespace {
// Encodes a value into the current record's buffer after checking the lock and the field's type.
template <class Encode>
Status put_field(WorkArea& a, Error& last_error, std::string_view name, FieldType type, Encode encode) {
  auto f = field_for_write(a, name, type);
  if (!f) {
    last_error = f.error();
    return f.error();
  }
  Result<std::string> bytes = encode((*f)->def);
  if (!bytes) {
    last_error = bytes.error();
    return bytes.error();
  }
  a.rec.replace((*f)->offset, static_cast<std::size_t>((*f)->def.width), *bytes);
  a.dirty = true;
  return {};
}
}  // namespace

Status Session::put_c(std::string_view name, std::string_view value) {
  return put_field(area(), impl_->last_error, name, FieldType::Character,
                   [&](const FieldDef& d) -> Result<std::string> { return encode_c(d, value); });
}

Status Session::put_n(std::string_view name, double value) {
  return put_field(area(), impl_->last_error, name, FieldType::Numeric,
                   [&](const FieldDef& d) { return encode_n(d, value); });
}

Status Session::put_l(std::string_view name, bool value) {
  return put_field(area(), impl_->last_error, name, FieldType::Logical,
                   [&](const FieldDef&) -> Result<std::string> { return encode_l(value); });
}

Status Session::put_d(std::string_view name, const util::Date& value) {
  return put_field(area(), impl_->last_error, name, FieldType::Date,
                   [&](const FieldDef&) -> Result<std::string> { return encode_d(value); });
}

// --- maintenance --------------------------------------------------------------------------------------

Status Session::create_table(const std::string& path, const std::vector<FieldDef>& fields) {
  return DbfTable::create(path, fields);
}

namespace {

// Every record's key, in record order, laid end to end, read a chunk at a
// time; a key that does not depend on the record's bytes (-RecNo()) needs
// only the record count.
struct Keys {
  std::string bytes;
  std::vector<std::uint32_t> recnos;
};

Result<Keys> all_keys(DbfTable& t, const KeyExpr& expr, const RecordCallback& per_record) {
  auto count = t.record_count();
  if (!count) return count.error();
  const auto klen = static_cast<std::size_t>(expr.key_len());
  Keys k;
  k.bytes.resize(static_cast<std::size_t>(*count) * klen);
  k.recnos.resize(*count);
  char* out = k.bytes.data();
  if (!expr.uses_record()) {
    for (std::uint32_t r = 1; r <= *count; ++r, out += klen) {
      expr.eval_into({}, r, out);
      k.recnos[r - 1] = r;
      if (per_record) per_record(r);
    }
    return k;
  }
  std::string buf;
  for (std::uint32_t first = 1; first <= *count; first += kChunk) {
    const std::uint32_t n = std::min(kChunk, *count - first + 1);
    if (auto s = t.read_records(first, n, buf); !s) return s.error();
    for (std::uint32_t i = 0; i < n; ++i, out += klen) {
      const std::string_view rec(buf.data() + static_cast<std::size_t>(i) * t.record_len(), t.record_len());
      expr.eval_into(rec, first + i, out);
      k.recnos[first + i - 1] = first + i;
      if (per_record) per_record(first + i);
    }
  }
  return k;
}

Status rebuild(DbfTable& t, Order& o, const RecordCallback& per_record) {
  auto entries = all_keys(t, o.expr, per_record);
  if (!entries) return entries.error();
  const std::string text = o.ntx->key_expression();
  o.ntx.reset();
  Status built = NtxIndex::build(o.path, text, o.expr.key_len(), o.expr.key_dec(), entries->bytes, entries->recnos);
  auto reopened = NtxIndex::open(o.path, t.exclusive() ? NtxOpen::Exclusive : NtxOpen::Shared);
  if (!reopened) return built ? Status(reopened.error()) : built;
  o.ntx = std::move(*reopened);
  return built;
}

}  // namespace

Status Session::index_on(const std::string& key_expression, const std::string& ntx_path,
                         const RecordCallback& per_record) {
  WorkArea& a = area();
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open");
  if (!a.dbf->exclusive()) return make_error(ErrorCode::Invalid, a.dbf->path() + ": indexing needs exclusive use");
  if (auto s = impl_->flush(a); !s) return s;
  auto expr = KeyExpr::compile(key_expression, a.dbf->fields());
  if (!expr) return expr.error();
  // An index of this area being rebuilt is closed while it is written.
  for (auto& o : a.orders) {
    std::error_code ec;
    if (std::filesystem::equivalent(o.path, ntx_path, ec)) {
      o.expr = std::move(*expr);
      return rebuild(*a.dbf, o, per_record);
    }
  }
  auto entries = all_keys(*a.dbf, *expr, per_record);
  if (!entries) return entries.error();
  return NtxIndex::build(ntx_path, key_expression, expr->key_len(), expr->key_dec(), entries->bytes, entries->recnos);
}

Status Session::pack(const RecordCallback& per_record) {
  WorkArea& a = area();
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open");
  if (!a.dbf->exclusive()) return make_error(ErrorCode::Invalid, a.dbf->path() + ": pack needs exclusive use");
  if (auto s = impl_->flush(a); !s) return s;
  Status result = a.dbf->pack([](std::uint32_t, std::string_view rec) { return rec[0] != '*'; }, per_record);
  if (result) {
    for (auto& o : a.orders)
      if (auto s = rebuild(*a.dbf, o, {}); !s && result) result = s;
  }
  impl_->go_top(a);
  impl_->check(result);
  return result;
}

Status Session::zap() {
  WorkArea& a = area();
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open");
  if (!a.dbf->exclusive()) return make_error(ErrorCode::Invalid, a.dbf->path() + ": zap needs exclusive use");
  a.dirty = false;
  Status result = a.dbf->zap();
  if (result) {
    for (auto& o : a.orders)
      if (auto s = rebuild(*a.dbf, o, {}); !s && result) result = s;
  }
  impl_->set_eof(a);
  a.bof = true;
  impl_->check(result);
  return result;
}

std::uint32_t Session::header_len() const { return area().used() ? area().dbf->header_len() : 0; }
std::uint32_t Session::record_len() const { return area().used() ? area().dbf->record_len() : 0; }

}  // namespace tavlex::store
