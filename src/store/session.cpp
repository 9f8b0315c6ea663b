#include "store/session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "store/dbf.h"
#include "store/key_expr.h"
#include "store/ntx.h"
#include "store/scratch.h"
#include "store/workarea.h"
#include "util/text.h"

namespace tavlex::store {

namespace {
constexpr int kAreas = 250;
constexpr std::size_t kFirstBlock = 64;   // entries of an order read by a walk's first step,
constexpr std::size_t kLastBlock = 4096;  // twice as many by each next one, up to this

std::string file_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes what a pack or an index build killed part-way left beside `path`
// ("<name>.pack.XXXXXX", "<name>.build.XXXXXX"). Called while the table is
// held exclusively; one that a live process still holds stays.
void clear_scratch(const std::string& path, const char* kind) {
  (void)remove_stale_scratch(dir_of(path), file_name(path) + kind);  // tidying; what stays is harmless
}
}  // namespace

struct Session::Impl {
  // Work areas are made when first selected; [0] is unused.
  std::vector<std::unique_ptr<WorkArea>> areas = std::vector<std::unique_ptr<WorkArea>>(kAreas + 1);
  WorkArea& at(int i) {
    auto& p = areas[static_cast<std::size_t>(i)];
    if (!p) p = std::make_unique<WorkArea>();
    return *p;
  }
  WorkArea* cur = nullptr;  // the current area, made
  WorkArea& current_area() {
    if (!cur) cur = &at(current);
    return *cur;
  }
  bool in_use(int i) const {
    const auto& p = areas[static_cast<std::size_t>(i)];
    return p && p->used();
  }
  int current = 1;
  bool hide_deleted = true;
  bool neterr = false;
  Error last_error{ErrorCode::Io, ""};
  LockWait wait;
  std::unordered_map<std::string, FsKind> dir_kinds;
  std::vector<std::string> trouble;
  std::string keybuf;
  std::string walkbuf;
  std::string search;

  void error(const Error& e) { last_error = e; }
  bool check(const Status& s) {
    if (!s) last_error = s.error();
    return s.ok();
  }

  FsKind kind_of(const std::string& path) {
    const std::string dir = dir_of(path);
    auto it = dir_kinds.find(dir);
    if (it != dir_kinds.end()) return it->second;
    const FsKind kind = fs_kind(dir);
    dir_kinds.emplace(dir, kind);
    return kind;
  }
  // Other processes' writes show at once without a lock: on a local disk,
  // and on SMB, whose client caches only while the server lets it.
  bool lockless(const std::string& path) {
    const FsKind k = kind_of(path);
    return k == FsKind::Local || k == FsKind::Smb;
  }
  // flock() share modes only where flock() is a lock of its own (on NFS and
  // SMB it is emulated as a lock over the whole file and would collide with
  // the record locks).
  bool flock_shares(const std::string& path) { return kind_of(path) == FsKind::Local; }

  void note_trouble(const std::string& line) {
    if (trouble.size() < 100 && std::find(trouble.begin(), trouble.end(), line) == trouble.end())
      trouble.push_back(line);
    last_error = make_error(ErrorCode::Damaged, line);
  }

  // --- the record buffer ------------------------------------------------------

  // Writes the record before the area moves on, closes or changes its orders:
  // a failure puts the record back and stays in last_error for the caller.
  void settle(WorkArea& a) { (void)flush(a); }

  // Writes the current record's changes and brings its keys up to date in every order.
  Status flush(WorkArea& a) {
    if (!a.used() || !a.dirty || a.eof) {
      a.dirty = false;
      return {};
    }
    a.dirty = false;
    Status result = a.dbf->write_record(a.recno, a.rec);
    if (!result && a.appended) {
      take_back(a);
    } else if (result) {
      // The orders whose keys have followed, to be put back should a later one fail.
      std::vector<std::pair<Order*, std::string>> moved;  // order, new key
      for (auto& o : a.orders) {
        const std::string key = o.expr.eval(a.rec, a.recno);
        if (a.appended) {
          result = o.ntx->insert({key, a.recno});
        } else if (const std::string old = o.expr.eval(a.orig, a.recno); old != key) {
          result = o.ntx->replace({old, a.recno}, {key, a.recno});
        } else {
          continue;
        }
        if (!result) break;
        moved.emplace_back(&o, key);
      }
      if (!result) {
        // The keys could not follow: the orders that did and the record go
        // back as they were (what cannot is found by the next check).
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
          const NtxEntry now{it->second, a.recno};
          if (a.appended)
            (void)it->first->ntx->remove(now);
          else
            (void)it->first->ntx->replace(now, {it->first->expr.eval(a.orig, a.recno), a.recno});
        }
        if (a.appended)
          take_back(a);
        else
          (void)a.dbf->write_record(a.recno, a.orig);
      } else {
        a.orig = a.rec;
        a.appended = false;
      }
    }
    if (!result) {
      a.rec = a.orig;
      last_error = result.error();
    }
    return result;
  }

  // A new record whose record or keys could not be written goes again, when
  // it is still the last (else it stays blank, and the next check of the
  // orders files it); the area is then at the end.
  void take_back(WorkArea& a) {
    const std::uint32_t n = a.recno;
    auto gone = a.dbf->take_back(n);
    if (gone && *gone) {
      a.dbf->unlock_record(n);
      set_eof(a);
    }
  }

  void set_eof(WorkArea& a) {
    const std::uint32_t count = a.dbf ? a.dbf->cached_count() : 0;
    a.recno = count + 1;
    a.rec = a.dbf ? a.dbf->blank_record() : std::string();
    a.orig = a.rec;
    a.dirty = a.appended = false;
    a.eof = true;
    a.found = false;
    a.at.reset();
  }

  void loaded(WorkArea& a, std::uint32_t n) {
    a.rec = a.orig;  // reuses the buffer
    a.recno = n;
    a.dirty = a.appended = false;
    a.eof = false;
  }

  // Reads the current record again (after taking its lock), keeping the
  // area's place in its order.
  bool reload(WorkArea& a) {
    auto at = a.at;
    const bool ok = load(a, a.recno);
    if (ok) a.at = at;
    return ok;
  }

  // Reads record n into the buffer afresh; eof when it is not there.
  bool load(WorkArea& a, std::uint32_t n) {
    if (auto s = a.dbf->read_record(n, a.orig); !s) {
      if (s.error().code != ErrorCode::NotFound) last_error = s.error();
      set_eof(a);
      return false;
    }
    loaded(a, n);
    a.at.reset();
    return true;
  }

  // Reads record n as the walk read it; a failure (the area untouched) when
  // the record does not exist (NotFound) or could not be read.
  Status load_walk(WorkArea& a, std::uint32_t n, int dir = +1) {
    if (auto s = a.dbf->read_walk(n, walkbuf, dir); !s) {
      if (s.error().code != ErrorCode::NotFound) last_error = s.error();
      return s;
    }
    a.orig.swap(walkbuf);
    loaded(a, n);
    return {};
  }

  // A read that failed because another workstation held the table past the
  // wait ends the walk: the next record would only wait again.
  static bool gives_up(const Status& s) { return !s && s.error().code == ErrorCode::Locked; }

  bool visible(const WorkArea& a) const { return !(hide_deleted && !a.rec.empty() && a.rec[0] == '*'); }

  // --- record number order ---------------------------------------------------------

  // From record n on in direction dir (+1/-1), the first visible record.
  bool settle_natural(WorkArea& a, std::int64_t n, int dir) {
    const auto count = static_cast<std::int64_t>(a.dbf->cached_count());
    for (; n >= 1 && n <= count; n += dir) {
      const Status got = load_walk(a, static_cast<std::uint32_t>(n), dir);
      if (got && visible(a)) {
        a.at.reset();
        return true;
      }
      if (gives_up(got)) return false;
    }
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

  // The next entry of the walk in its direction, reading a block when the
  // entries read ahead are used up.
  std::optional<NtxEntry> next_entry(WorkArea& a, Order& o) {
    OrderWalk& w = a.walk;
    if (w.next < w.ahead.size()) return w.last_taken = w.ahead[w.next++];
    if (w.end) {
      // The order ended with the last block; entries another workstation has
      // added beyond it since are taken too.
      auto token = o.ntx->token();
      if (!token || !w.seen || *token == *w.seen || !w.last_taken) return std::nullopt;
    }
    const std::size_t want = w.block == 0 ? kFirstBlock : w.block;
    auto scanned = o.ntx->scan(w.last_taken ? &*w.last_taken : nullptr, w.dir > 0, want);
    if (!scanned) {
      last_error = scanned.error();
      if (scanned.error().code == ErrorCode::Damaged) note_trouble(scanned.error().message);
      w.end = true;
      return std::nullopt;
    }
    w.block = std::min(want * 2, kLastBlock);
    const NtxToken token = o.ntx->last_token();
    if (w.seen && !(*w.seen == token)) {
      // The order changed while the walk ran: from now on a record met again
      // (its key moved ahead of the walk) is passed over.
      track_visits(a);
    }
    w.seen = token;
    w.ahead = std::move(scanned->entries);
    w.next = 0;
    w.end = scanned->end;
    std::vector<std::uint32_t> recnos;
    recnos.reserve(w.ahead.size());
    for (const auto& e : w.ahead) recnos.push_back(e.recno);
    if (auto s = a.dbf->prefetch(recnos); !s) {
      last_error = s.error();
      if (gives_up(s)) {
        w.ahead.clear();
        w.end = true;
      }
    }
    if (w.ahead.empty()) return std::nullopt;
    return w.last_taken = w.ahead[w.next++];
  }

  // Whether the record just loaded gives entry e's key. One another
  // workstation is changing (it holds the lock) may be ahead of its entry. One
  // that is not, and whose entry the index still holds, is index trouble.
  // Leaves the record's own key (as the area now holds it) in keybuf.
  bool agrees(WorkArea& a, Order& o, const NtxEntry& e) {
    if (key_is(o, a.orig, a.recno, e.key)) return true;
    std::string fresh;
    if (out_of_step(a, o, e, &fresh)) {
      note_trouble("index " + file_name(o.path) + " is out of step with " + file_name(a.dbf->path()) + " at record " +
                   std::to_string(e.recno));
    } else if (!fresh.empty()) {
      a.orig = fresh;
      a.rec = std::move(fresh);
    }
    keybuf.resize(static_cast<std::size_t>(o.expr.key_len()));
    o.expr.eval_into(a.orig, a.recno, keybuf.data());
    return false;
  }

  bool key_is(Order& o, std::string_view rec, std::uint32_t recno, const std::string& key) {
    keybuf.resize(static_cast<std::size_t>(o.expr.key_len()));
    o.expr.eval_into(rec, recno, keybuf.data());
    return keybuf == key;
  }

  // Whether entry e, whose record as read gave another key, is really out of
  // step: no workstation is changing the record, the record read afresh still
  // gives another key, and the index still holds the entry. `fresh` gets the
  // record as read afresh.
  bool out_of_step(WorkArea& a, Order& o, const NtxEntry& e, std::string* fresh) {
    if (a.dbf->locked_elsewhere(e.recno)) return false;
    std::string rec;
    if (!a.dbf->read_record(e.recno, rec)) return false;
    const bool differs = !key_is(o, rec, e.recno, e.key);
    if (fresh) *fresh = std::move(rec);
    if (!differs) return false;
    auto still = o.ntx->seek(e.key);
    std::optional<NtxEntry> cur = still && *still ? std::optional<NtxEntry>(**still) : std::nullopt;
    for (int guard = 0; cur && cur->key == e.key && guard < 100000; ++guard) {
      if (cur->recno == e.recno) return true;
      cur = take(o.ntx->next(*cur));
    }
    return false;
  }

  void track_visits(WorkArea& a) {
    if (a.walk.changed) return;
    a.walk.changed = true;
    a.walk.visited_set.insert(a.walk.visited.begin(), a.walk.visited.end());
  }
  bool already_visited(const WorkArea& a, std::uint32_t n) const {
    return a.walk.changed && a.walk.visited_set.count(n) != 0;
  }
  void mark_visited(WorkArea& a, std::uint32_t n) {
    a.walk.visited.push_back(n);
    if (a.walk.changed) a.walk.visited_set.insert(n);
  }

  // From entry e on in the walk's direction, the first entry whose record
  // exists, is visible and has not been visited in this walk; the record is
  // loaded and the area stands on the entry. False when the order runs out.
  bool settle_index(WorkArea& a, Order& o, std::optional<NtxEntry> e, bool fresh_first = false) {
    while (e) {
      if (!already_visited(a, e->recno)) {
        const Status got = fresh_first ? a.dbf->read_record(e->recno, walkbuf) : load_walk(a, e->recno);
        const bool there = got.ok();
        if (fresh_first && there) {
          a.orig.swap(walkbuf);
          loaded(a, e->recno);
        }
        fresh_first = false;
        if (there) {
          // An entry out of step with its record (a key changing right now,
          // or a stray entry of a damaged index): from here on a record met
          // again is passed over, this one too if the walk has shown it. A key
          // made from the record number alone (the logs' -RecNo()) agrees with
          // any record the entry reaches.
          bool again = false;
          if (o.expr.uses_record() && !agrees(a, o, *e)) {
            track_visits(a);
            again = already_visited(a, e->recno);
          }
          if (!again && visible(a)) {
            a.at = *e;
            a.at_order = a.order;
            mark_visited(a, e->recno);
            return true;
          }
        } else if (gives_up(got)) {
          last_error = got.error();
          return false;
        } else if (!a.dbf->locked_elsewhere(e->recno)) {
          note_trouble("index " + file_name(o.path) + " lists record " + std::to_string(e->recno) + ", which " +
                       file_name(a.dbf->path()) + " does not hold");
        }
      }
      e = next_entry(a, o);
    }
    return false;
  }

  // The entry the area stands on in the controlling order: the one it came by,
  // or the one the record's key gives.
  NtxEntry position(WorkArea& a, Order& o) {
    if (a.at && a.at_order == a.order) return *a.at;
    return {o.expr.eval(a.orig, a.recno), a.recno};
  }

  // A table just opened stands on its first record in record number order;
  // that record is read when something asks about the position.
  void resolve(WorkArea& a) {
    if (!a.pending_top) return;
    a.pending_top = false;
    a.found = false;
    start_walk(a, +1);
    if (recount(a) && settle_natural(a, 1, +1)) {
      a.bof = false;
      a.walk.reset(0);
    } else {
      set_eof(a);
      a.bof = true;
    }
  }

  // Re-reads the record count; false when the walk must give up (see gives_up).
  bool recount(WorkArea& a) {
    auto c = a.dbf->record_count();
    if (c) return true;
    last_error = c.error();
    return c.error().code != ErrorCode::Locked;
  }

  void start_walk(WorkArea& a, int dir) {
    a.walk.reset(dir);
    a.dbf->forget_walk();
  }

  // --- moves ----------------------------------------------------------------------------

  void go_top(WorkArea& a) {
    a.found = false;
    bool ok;
    start_walk(a, +1);
    if (Order* o = a.controlling()) {
      ok = settle_index(a, *o, next_entry(a, *o));
    } else {
      ok = recount(a) && settle_natural(a, 1, +1);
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
    start_walk(a, -1);
    if (Order* o = a.controlling()) {
      ok = settle_index(a, *o, next_entry(a, *o));
    } else {
      // Natural order starts from the last record: re-read the count first.
      ok = recount(a) && settle_natural(a, a.dbf->cached_count(), -1);
    }
    if (!ok) {
      set_eof(a);
      a.bof = true;
    }
  }

  void skip(WorkArea& a, std::int64_t n) {
    a.found = false;
    if (n == 0) {
      if (!a.eof) reload(a);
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
    Order* o = a.controlling();
    if (o && a.walk.dir != dir) {
      // A new walk from here, the other way.
      const NtxEntry here = position(a, *o);
      start_walk(a, dir);
      a.walk.last_taken = here;
      mark_visited(a, here.recno);
    } else if (!o && a.walk.dir != dir) {
      start_walk(a, dir);
    }
    for (std::int64_t i = 0; i < (n > 0 ? n : -n); ++i) {
      bool ok;
      if (o) {
        if (!a.walk.last_taken && a.walk.ahead.empty()) a.walk.last_taken = position(a, *o);
        ok = settle_index(a, *o, next_entry(a, *o));
      } else {
        ok = (dir < 0 || a.recno < a.dbf->cached_count() || recount(a)) &&
             settle_natural(a, static_cast<std::int64_t>(a.recno) + dir, dir);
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

// The current area as it stands; area() first takes the position a fresh
// open promised (the first record), which is read only when it is needed.
WorkArea& Session::raw() const { return cur_ ? *cur_ : *(cur_ = &impl_->current_area()); }
WorkArea& Session::area() {
  WorkArea& a = raw();
  if (a.pending_top) impl_->resolve(a);
  return a;
}
const WorkArea& Session::area() const {
  WorkArea& a = raw();
  if (a.pending_top) impl_->resolve(a);
  return a;
}

void Session::set_deleted(bool hide) { impl_->hide_deleted = hide; }
bool Session::deleted_hidden() const { return impl_->hide_deleted; }
void Session::set_clock(util::Clock* clock) { impl_->wait.clock = clock; }
void Session::set_lock_wait_ms(std::int64_t ms) { impl_->wait.limit_ms = ms; }

void Session::select(int n) {
  if (n == 0) {  // the first free area
    for (int i = 1; i <= kAreas; ++i)
      if (!impl_->in_use(i)) {
        impl_->current = i, impl_->cur = nullptr, cur_ = nullptr;
        return;
      }
    return;
  }
  if (n >= 1 && n <= kAreas) impl_->current = n, impl_->cur = nullptr, cur_ = nullptr;
}

int Session::selected() const { return impl_->current; }

bool Session::select_alias(std::string_view alias) {
  const std::string want = util::upper(util::trim(alias));
  for (int i = 1; i <= kAreas; ++i) {
    if (impl_->in_use(i) && impl_->at(i).alias == want) {
      impl_->current = i, impl_->cur = nullptr, cur_ = nullptr;
      return true;
    }
  }
  return false;
}

bool Session::used() const { return raw().used(); }
std::string Session::alias() const { return raw().alias; }

// --- opening and closing -------------------------------------------------------------------

bool Session::use(const std::string& path, const std::string& alias, OpenMode mode) {
  close();
  impl_->neterr = false;
  std::string name = util::upper(util::trim(alias));
  if (name.empty()) name = util::upper(std::filesystem::path(path).stem().string());
  for (int i = 1; i <= kAreas; ++i) {
    if (i != impl_->current && impl_->in_use(i) && impl_->at(i).alias == name) {
      impl_->error(make_error(ErrorCode::Invalid, "alias " + name + " is already in use"));
      return false;
    }
  }
  auto t = DbfTable::open(path, mode, &impl_->wait, impl_->lockless(path), impl_->flock_shares(path));
  if (!t) {
    impl_->error(t.error());
    if (t.error().code == ErrorCode::InUse) impl_->neterr = true;
    return false;
  }
  WorkArea& a = raw();
  a.dbf = std::move(*t);
  a.alias = name;
  a.pending_top = true;
  return true;
}

bool Session::neterr() const { return impl_->neterr; }
const Error& Session::last_error() const { return impl_->last_error; }

void Session::close() {
  WorkArea& a = raw();
  if (!a.used()) return;
  impl_->settle(a);
  a.dbf->unlock_all();
  a = WorkArea{};
}

void Session::close_all() {
  for (int i = 1; i <= kAreas; ++i) {
    if (!impl_->in_use(i)) continue;
    impl_->current = i, impl_->cur = nullptr, cur_ = nullptr;
    close();
  }
  impl_->current = 1, impl_->cur = nullptr, cur_ = nullptr;
}

// --- orders -----------------------------------------------------------------------------------

void Session::ord_list_clear() {
  WorkArea& a = raw();
  impl_->settle(a);
  a.orders.clear();
  a.order = 0;
}

Status Session::ord_list_add(const std::string& ntx_path) {
  WorkArea& a = raw();
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open in work area " + std::to_string(selected()));
  impl_->settle(a);
  NtxOptions options;
  options.wait = &impl_->wait;
  options.lockless_reads = impl_->lockless(ntx_path);
  options.flock_shares = impl_->flock_shares(ntx_path);
  auto ntx = NtxIndex::open(ntx_path, a.dbf->exclusive() ? NtxOpen::Exclusive : NtxOpen::Shared, options);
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
  WorkArea& a = raw();
  if (n >= 0 && n <= static_cast<int>(a.orders.size()) && n != a.order) {
    a.order = n;
    a.walk.reset(0);
  }
}

int Session::index_ord() const { return raw().order; }

std::string Session::order_key(int n) const {
  const WorkArea& a = raw();
  if (n < 1 || n > static_cast<int>(a.orders.size())) return {};
  return a.orders[static_cast<std::size_t>(n - 1)].ntx->key_expression();
}

// --- positioning ----------------------------------------------------------------------------

bool Session::seek(std::string_view key, bool soft) {
  WorkArea& a = raw();
  a.pending_top = false;
  if (!a.used()) return false;
  impl_->settle(a);
  a.bof = false;
  Order* o = a.controlling();
  if (!o) {
    impl_->error(make_error(ErrorCode::Invalid, "seek without a controlling order"));
    impl_->set_eof(a);
    return false;
  }
  std::string& search = impl_->search;
  search.assign(key.substr(0, static_cast<std::size_t>(o->expr.key_len())));
  if (o->expr.numeric()) {  // a number given as text is looked up in its key form
    const std::string t = util::trim(key);
    char* end = nullptr;
    const double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (!t.empty() && end && *end == '\0') search = ntx_numeric_key(v, o->expr.key_len(), o->expr.key_dec());
  }
  auto matches = [&](std::string_view k) { return k.compare(0, search.size(), search) == 0; };
  auto candidate = impl_->take(o->ntx->seek(search));
  if (!candidate || (!soft && !matches(candidate->key))) {
    impl_->set_eof(a);
    return false;
  }
  impl_->start_walk(a, +1);
  a.walk.last_taken = *candidate;
  if (!impl_->settle_index(a, *o, std::move(candidate), true)) {
    impl_->set_eof(a);
    return false;
  }
  // Found is what the record says, not only its entry: an entry out of step
  // with its record never leads a change to the wrong record.
  // (settle_index left the record's own key in keybuf when the key is made
  // from the record's fields.)
  if (!o->expr.uses_record()) impl_->keybuf = o->expr.eval(a.orig, a.recno);
  a.found = matches(impl_->keybuf);
  if (!a.found && !soft) impl_->set_eof(a);  // the filter moved past every match
  return a.found;
}

bool Session::found() const { return area().found; }
bool Session::eof() const { return !area().used() || area().eof; }
bool Session::bof() const { return !area().used() || area().bof; }

void Session::go_top() {
  WorkArea& a = raw();
  a.pending_top = false;
  if (!a.used()) return;
  impl_->settle(a);
  impl_->go_top(a);
}

void Session::go_bottom() {
  WorkArea& a = raw();
  a.pending_top = false;
  if (!a.used()) return;
  impl_->settle(a);
  impl_->go_bottom(a);
}

void Session::go_to(std::uint32_t recno) {
  WorkArea& a = raw();
  a.pending_top = false;
  if (!a.used()) return;
  impl_->settle(a);
  a.found = a.bof = false;
  a.walk.reset(0);
  if (recno == 0 || !impl_->load(a, recno)) impl_->set_eof(a);
}

void Session::skip(std::int64_t n) {
  WorkArea& a = area();
  if (!a.used()) return;
  impl_->settle(a);
  impl_->skip(a, n);
}

std::uint32_t Session::recno() const { return area().recno; }

std::uint32_t Session::lastrec() {
  WorkArea& a = raw();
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
  WorkArea& a = raw();
  a.pending_top = false;
  if (!a.used()) return false;
  impl_->settle(a);
  a.dbf->unlock_all();
  auto n = a.dbf->append(a.dbf->blank_record());
  if (!n) {
    impl_->error(n.error());
    impl_->neterr = n.error().code == ErrorCode::Locked;
    return false;
  }
  a.recno = *n;
  a.rec = a.orig = a.dbf->blank_record();
  a.dirty = a.appended = true;
  a.eof = a.bof = a.found = false;
  return true;
}

bool Session::read_only() const {
  const WorkArea& a = raw();
  return a.used() && a.dbf->read_only();
}

bool Session::rlock() {
  WorkArea& a = area();
  if (!a.used() || a.eof) return false;
  if (a.dbf->read_only()) {
    impl_->error(make_error(ErrorCode::Denied, a.dbf->path() + " can only be read here"));
    return false;
  }
  if (a.dbf->exclusive() || a.dbf->is_record_locked(a.recno)) return true;
  impl_->settle(a);
  a.dbf->unlock_all();  // one record lock at a time, as RLOCK() does
  if (!a.dbf->lock_record(a.recno)) {
    impl_->error(make_error(ErrorCode::Locked, a.dbf->path() + ": record " + std::to_string(a.recno) +
                                                   " is locked by another workstation"));
    return false;
  }
  impl_->reload(a);  // what the last holder of the lock wrote
  return true;
}

bool Session::flock() {
  WorkArea& a = area();
  if (!a.used()) return false;
  if (a.dbf->read_only()) {
    impl_->error(make_error(ErrorCode::Denied, a.dbf->path() + " can only be read here"));
    return false;
  }
  if (a.dbf->exclusive() || a.dbf->file_locked()) return true;
  impl_->settle(a);
  if (!a.dbf->lock_file()) {
    impl_->error(make_error(ErrorCode::Locked, a.dbf->path() + ": locked by another workstation"));
    return false;
  }
  if (!a.eof) impl_->reload(a);
  return true;
}

void Session::unlock() {
  WorkArea& a = area();
  if (!a.used()) return;
  impl_->settle(a);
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

Status Session::flush() {
  WorkArea& a = area();
  if (!a.used()) return {};
  Status s = impl_->flush(a);
  impl_->check(s);
  return s;
}

// --- fields ------------------------------------------------------------------------------------------

int Session::field_pos(std::string_view name) const {
  const WorkArea& a = raw();
  return a.used() ? a.dbf->field_index(name) + 1 : 0;
}

int Session::field_count() const {
  const WorkArea& a = raw();
  return a.used() ? static_cast<int>(a.dbf->fields().size()) : 0;
}

const FieldDef& Session::field_def(int pos) const {
  static const FieldDef none{"", FieldType::Character, 0, 0};
  const WorkArea& a = raw();
  if (!a.used() || pos < 1 || pos > static_cast<int>(a.dbf->fields().size())) return none;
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
  const WorkArea& a = area();
  const DbfField* f = find_field(a, name);
  return f ? std::string(field_bytes(a, *f)) : std::string();
}

double Session::get_n(std::string_view name) const {
  const WorkArea& a = area();
  const DbfField* f = find_field(a, name);
  return f ? decode_n(field_bytes(a, *f)) : 0.0;
}

bool Session::get_l(std::string_view name) const {
  const WorkArea& a = area();
  const DbfField* f = find_field(a, name);
  return f && decode_l(field_bytes(a, *f));
}

util::Date Session::get_d(std::string_view name) const {
  const WorkArea& a = area();
  const DbfField* f = find_field(a, name);
  return f ? decode_d(field_bytes(a, *f)) : util::Date{};
}

// --- records given as bytes ------------------------------------------------------------------

Session::RecordView Session::view(std::string_view record) const {
  const WorkArea& a = raw();
  return RecordView(a.used() ? a.dbf.get() : nullptr, record);
}

namespace {
std::string_view view_bytes(const DbfTable* t, std::string_view rec, std::string_view name, const DbfField** field) {
  *field = nullptr;
  if (!t) return {};
  const int i = t->field_index(name);
  if (i < 0) return {};
  const DbfField& f = t->fields()[static_cast<std::size_t>(i)];
  if (f.offset + static_cast<std::size_t>(f.def.width) > rec.size()) return {};
  *field = &f;
  return rec.substr(f.offset, static_cast<std::size_t>(f.def.width));
}
}  // namespace

std::string Session::RecordView::get_c(std::string_view name) const {
  const DbfField* f;
  return std::string(view_bytes(t_, rec_, name, &f));
}
double Session::RecordView::get_n(std::string_view name) const {
  const DbfField* f;
  const auto b = view_bytes(t_, rec_, name, &f);
  return f ? decode_n(b) : 0.0;
}
bool Session::RecordView::get_l(std::string_view name) const {
  const DbfField* f;
  const auto b = view_bytes(t_, rec_, name, &f);
  return f && decode_l(b);
}
util::Date Session::RecordView::get_d(std::string_view name) const {
  const DbfField* f;
  const auto b = view_bytes(t_, rec_, name, &f);
  return f ? decode_d(b) : util::Date{};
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

// --- reading without moving ----------------------------------------------------------------------------

Result<Session::ChangeToken> Session::change_token() {
  WorkArea& a = raw();
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open in work area " + std::to_string(selected()));
  auto t = a.dbf->token();
  if (!t) return t.error();
  ChangeToken out;
  out.count = t->count;
  out.stamp = t->stamp;
  if (Order* o = a.controlling()) {
    auto n = o->ntx->token();
    if (!n) return n.error();
    out.version = n->version;
    out.root = n->root;
    out.free = n->free;
  }
  return out;
}

Status Session::read_order(OrderRows& out) {
  WorkArea& a = raw();
  out = OrderRows{};
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open in work area " + std::to_string(selected()));
  out.record_len = a.dbf->record_len();
  std::vector<NtxEntry> entries;
  std::vector<std::uint32_t> recnos;
  Order* o = a.controlling();
  if (o) {
    auto scanned = o->ntx->scan(nullptr, true, std::numeric_limits<std::size_t>::max());
    if (!scanned) {
      if (scanned.error().code == ErrorCode::Damaged) impl_->note_trouble(scanned.error().message);
      return scanned.error();
    }
    entries = std::move(scanned->entries);
    recnos.reserve(entries.size());
    for (const auto& e : entries) recnos.push_back(e.recno);
  } else {
    auto c = a.dbf->record_count();
    if (!c) return c.error();
    recnos.resize(*c);
    for (std::uint32_t i = 0; i < *c; ++i) recnos[i] = i + 1;
  }
  // Records as they are now, not as an earlier walk read them.
  a.dbf->forget_walk();
  if (auto s = a.dbf->prefetch(recnos); !s) return s;
  std::vector<bool> seen(static_cast<std::size_t>(a.dbf->cached_count()) + 1, false);
  std::uint32_t first = 0;
  out.buffer = a.dbf->take_walk(first);
  const std::size_t in_window = first ? out.buffer.size() / out.record_len : 0;
  out.recnos.reserve(recnos.size());
  out.offsets.reserve(recnos.size());
  std::string copy;
  for (std::size_t i = 0; i < recnos.size(); ++i) {
    const std::uint32_t n = recnos[i];
    if (o && n < seen.size() && seen[n]) {
      impl_->note_trouble("index " + file_name(o->path) + " lists record " + std::to_string(n) + " twice");
      continue;
    }
    std::size_t at = 0;
    if (first && n >= first && n - first < in_window) {
      at = static_cast<std::size_t>(n - first) * out.record_len;
    } else if (a.dbf->read_record(n, copy).ok()) {
      at = out.buffer.size();
      out.buffer += copy;
    } else {
      if (o && !a.dbf->locked_elsewhere(n))
        impl_->note_trouble("index " + file_name(o->path) + " lists record " + std::to_string(n) + ", which " +
                            file_name(a.dbf->path()) + " does not hold");
      continue;
    }
    if (n < seen.size()) seen[n] = true;
    if (o && !impl_->key_is(*o, std::string_view(out.buffer).substr(at, out.record_len), n, entries[i].key)) {
      std::string fresh;
      if (impl_->out_of_step(a, *o, entries[i], &fresh)) {
        impl_->note_trouble("index " + file_name(o->path) + " is out of step with " + file_name(a.dbf->path()) +
                            " at record " + std::to_string(n));
      } else if (!fresh.empty()) {
        at = out.buffer.size();
        out.buffer += fresh;
      }
    }
    if (impl_->hide_deleted && out.buffer[at] == '*') continue;
    out.recnos.push_back(n);
    out.offsets.push_back(at);
  }
  // Every record, deleted ones too, has its entry: fewer entries than records
  // means records missing from the order (an append stopped before its keys).
  if (o && entries.size() < a.dbf->cached_count()) {
    auto count = a.dbf->record_count();
    if (count && entries.size() < *count && !a.dbf->locked_elsewhere(*count))
      impl_->note_trouble("index " + file_name(o->path) + " lists " + std::to_string(entries.size()) + " records, " +
                          file_name(a.dbf->path()) + " holds " + std::to_string(*count));
  }
  return {};
}

bool Session::index_trouble() const { return !impl_->trouble.empty(); }

std::vector<std::string> Session::take_index_trouble() {
  std::vector<std::string> t = std::move(impl_->trouble);
  impl_->trouble.clear();
  return t;
}

// --- consistency ----------------------------------------------------------------------------------------

namespace {

// What one order should hold and what it holds.
struct OrderState {
  std::vector<NtxEntry> expected, held;
  std::string damage;  // the tree itself is damaged: rebuild
  std::vector<NtxEntry> remove, insert;
};

bool entry_less(const NtxEntry& x, const NtxEntry& y) { return x.recno != y.recno ? x.recno < y.recno : x.key < y.key; }

// Compares every order of the area with its table. Records another
// workstation is changing are left out unless `all` (the file lock is held).
Status compare_orders(WorkArea& a, std::vector<OrderState>& states, bool all) {
  auto count = a.dbf->record_count();
  if (!count) return count.error();
  states.assign(a.orders.size(), {});
  bool need_records = false;
  for (auto& o : a.orders) need_records = need_records || o.expr.uses_record();
  for (std::size_t i = 0; i < a.orders.size(); ++i) states[i].expected.reserve(*count);
  const std::uint32_t len = a.dbf->record_len();
  auto expect = [&](std::uint32_t recno, std::string_view rec) {
    for (std::size_t i = 0; i < a.orders.size(); ++i)
      states[i].expected.push_back({a.orders[i].expr.eval(rec, recno), recno});
  };
  if (need_records) {
    Status read = a.dbf->scan_records(*count, [&](std::uint32_t first, std::string_view run) {
      for (std::size_t k = 0; k * len < run.size(); ++k)
        expect(first + static_cast<std::uint32_t>(k), run.substr(k * len, len));
    });
    if (!read) return read;
  } else {
    for (std::uint32_t r = 1; r <= *count; ++r) expect(r, {});
  }
  for (std::size_t i = 0; i < a.orders.size(); ++i) {
    OrderState& st = states[i];
    Status walked = a.orders[i].ntx->verify([&](const NtxEntry& e) { st.held.push_back(e); });
    if (!walked) {
      // A tree that cannot be trusted is rebuilt; one that could not be read
      // (held by another workstation, a read error) is not judged at all.
      if (walked.error().code != ErrorCode::Damaged && walked.error().code != ErrorCode::Unsupported) return walked;
      st.damage = walked.error().message;
      continue;
    }
    std::sort(st.expected.begin(), st.expected.end(), entry_less);
    std::vector<NtxEntry> held = st.held;
    std::sort(held.begin(), held.end(), entry_less);
    std::set_difference(held.begin(), held.end(), st.expected.begin(), st.expected.end(), std::back_inserter(st.remove),
                        entry_less);
    std::set_difference(st.expected.begin(), st.expected.end(), held.begin(), held.end(), std::back_inserter(st.insert),
                        entry_less);
    if (!all) {
      auto busy = [&](const NtxEntry& e) { return e.recno <= *count && a.dbf->locked_elsewhere(e.recno); };
      st.remove.erase(std::remove_if(st.remove.begin(), st.remove.end(), busy), st.remove.end());
      st.insert.erase(std::remove_if(st.insert.begin(), st.insert.end(), busy), st.insert.end());
    }
  }
  return {};
}

void describe(const WorkArea& a, const std::vector<OrderState>& states, std::vector<std::string>& problems) {
  const std::string table = file_name(a.dbf->path());
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::string index = file_name(a.orders[i].path);
    const OrderState& st = states[i];
    if (!st.damage.empty()) {
      problems.push_back(st.damage);
      continue;
    }
    if (!st.remove.empty() || !st.insert.empty())
      problems.push_back(index + " is out of step with " + table + ": " + std::to_string(st.remove.size()) +
                         " entries too many, " + std::to_string(st.insert.size()) + " missing (first at record " +
                         std::to_string((!st.remove.empty() ? st.remove : st.insert).front().recno) + ")");
  }
}

}  // namespace

Status Session::check_orders(OrderCheck& out) {
  WorkArea& a = raw();
  out = OrderCheck{};
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open in work area " + std::to_string(selected()));
  impl_->settle(a);
  std::vector<OrderState> states;
  if (auto s = compare_orders(a, states, false); !s) return s;
  describe(a, states, out.problems);
  auto stated = a.dbf->header_count();
  if (!stated) return stated.error();
  if (*stated != a.dbf->cached_count() && !a.dbf->locked_elsewhere(a.dbf->cached_count()))
    out.problems.push_back(file_name(a.dbf->path()) + ": the header says " + std::to_string(*stated) +
                           " records, the file holds " + std::to_string(a.dbf->cached_count()));
  return {};
}

Status Session::check_log_orders(OrderCheck& out) {
  WorkArea& a = raw();
  out = OrderCheck{};
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open in work area " + std::to_string(selected()));
  auto count = a.dbf->record_count();
  if (!count) return count.error();
  for (auto& o : a.orders) {
    if (o.expr.uses_record()) continue;
    const std::string index = file_name(o.path);
    for (bool forward : {true, false}) {
      auto end = o.ntx->scan(nullptr, forward, 1);
      if (!end) {
        out.problems.push_back(end.error().message);
        break;
      }
      if (*count == 0) {
        if (!end->entries.empty())
          out.problems.push_back(index + " lists records that " + file_name(a.dbf->path()) + " does not hold");
        break;
      }
      const std::string k1 = o.expr.eval({}, 1), kn = o.expr.eval({}, *count);
      const bool n_first = kn < k1;
      const NtxEntry want = forward == n_first ? NtxEntry{kn, *count} : NtxEntry{k1, 1};
      if (end->entries.empty() || !(end->entries.front() == want)) {
        // The newest record may still be on its way in.
        if (want.recno == *count && a.dbf->locked_elsewhere(*count)) continue;
        out.problems.push_back(index + " is out of step with " + file_name(a.dbf->path()) + " (it should " +
                               (forward ? "begin" : "end") + " with record " + std::to_string(want.recno) + ")");
        break;
      }
    }
  }
  auto stated = a.dbf->header_count();
  if (!stated) return stated.error();
  if (*stated != *count && !a.dbf->locked_elsewhere(*count))
    out.problems.push_back(file_name(a.dbf->path()) + ": the header says " + std::to_string(*stated) +
                           " records, the file holds " + std::to_string(*count));
  return {};
}

Status Session::repair_orders(std::vector<std::string>& done, bool wait) {
  WorkArea& a = raw();
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open in work area " + std::to_string(selected()));
  if (auto s = impl_->flush(a); !s) return s;
  const bool had_lock = a.dbf->file_locked() || a.dbf->exclusive();
  if (!had_lock) {
    a.dbf->unlock_all();
    std::int64_t waited = 0, step = 1;
    while (!a.dbf->lock_file())
      if (!wait || !pause_for_lock(impl_->wait, waited, step))
        return make_error(
            ErrorCode::Locked,
            file_name(a.dbf->path()) + ": its indexes cannot be repaired while another workstation changes it");
  }
  struct Unlock {
    WorkArea& a;
    bool keep;
    ~Unlock() {
      if (!keep) a.dbf->unlock_all();
    }
  } unlock{a, had_lock};

  std::vector<OrderState> states;
  if (auto s = compare_orders(a, states, true); !s) return s;
  const std::string table = file_name(a.dbf->path());
  for (std::size_t i = 0; i < states.size(); ++i) {
    OrderState& st = states[i];
    Order& o = a.orders[i];
    const std::string index = file_name(o.path);
    const std::size_t changes = st.remove.size() + st.insert.size();
    if (st.damage.empty() && changes == 0) continue;
    Status s;
    if (!st.damage.empty() || changes > st.expected.size() / 8 + 16) {
      std::string keys;
      std::vector<std::uint32_t> recnos;
      keys.reserve(st.expected.size() * static_cast<std::size_t>(o.expr.key_len()));
      std::sort(st.expected.begin(), st.expected.end(),
                [](const NtxEntry& x, const NtxEntry& y) { return x.recno < y.recno; });
      for (const auto& e : st.expected) {
        keys += e.key;
        recnos.push_back(e.recno);
      }
      s = o.ntx->rebuild_in_place(keys, recnos);
      if (s)
        done.push_back(index + (st.damage.empty() ? " was out of step with " + table : " was damaged") +
                       " and has been rebuilt");
    } else {
      s = o.ntx->apply(st.remove, st.insert);
      if (s)
        done.push_back(index + " was out of step with " + table + ": " + std::to_string(changes) +
                       (changes == 1 ? " entry" : " entries") + " put right");
    }
    if (!s) return s;
  }
  auto stated = a.dbf->header_count();
  if (stated && *stated != a.dbf->cached_count()) {
    if (auto s = a.dbf->fix_header_count(); !s) return s;
    done.push_back(table + ": its header's record count has been put right");
  }
  a.walk.reset(0);
  a.at.reset();
  return {};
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
  const std::uint32_t len = t.record_len();
  Status read = t.scan_records(*count, [&](std::uint32_t first, std::string_view run) {
    for (std::uint32_t i = 0; static_cast<std::size_t>(i) * len < run.size(); ++i, out += klen) {
      expr.eval_into(run.substr(static_cast<std::size_t>(i) * len, len), first + i, out);
      k.recnos[first + i - 1] = first + i;
      if (per_record) per_record(first + i);
    }
  });
  if (!read) return read.error();
  return k;
}

Status rebuild(DbfTable& t, Order& o, const RecordCallback& per_record) {
  auto entries = all_keys(t, o.expr, per_record);
  if (!entries) return entries.error();
  clear_scratch(o.path, ".build");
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
  clear_scratch(ntx_path, ".build");
  return NtxIndex::build(ntx_path, key_expression, expr->key_len(), expr->key_dec(), entries->bytes, entries->recnos);
}

Status Session::pack(const RecordCallback& per_record) {
  WorkArea& a = area();
  if (!a.used()) return make_error(ErrorCode::Invalid, "no table is open");
  if (!a.dbf->exclusive()) return make_error(ErrorCode::Invalid, a.dbf->path() + ": pack needs exclusive use");
  if (auto s = impl_->flush(a); !s) return s;
  clear_scratch(a.dbf->path(), ".pack");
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

std::uint32_t Session::header_len() const { return raw().used() ? raw().dbf->header_len() : 0; }
std::uint32_t Session::record_len() const { return raw().used() ? raw().dbf->record_len() : 0; }

}  // namespace tavlex::store
