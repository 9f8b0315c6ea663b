#include "store/dbf.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "util/text.h"

namespace tavlex::store {

namespace {

std::uint16_t get_u16(const std::string& b, std::size_t off) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[off]) | (static_cast<unsigned char>(b[off + 1]) << 8));
}

std::uint32_t get_u32(const std::string& b, std::size_t off) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[off + static_cast<std::size_t>(i)]);
  return v;
}

void put_u16(std::string& b, std::size_t off, std::uint32_t v) {
  b[off] = static_cast<char>(v & 0xFF);
  b[off + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put_u32(std::string& b, std::size_t off, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

Error corrupt(const std::string& path, const std::string& what) {
  return make_error(ErrorCode::Corrupt, path + ": " + what);
}

std::string hex_byte(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
  return buf;
}

bool valid_name(const std::string& name) {
  if (name.empty() || name.size() > 10) return false;
  if (!(name[0] >= 'A' && name[0] <= 'Z')) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

Status check_def(const FieldDef& f) {
  const std::string where = "field " + f.name + ": ";
  if (!valid_name(f.name))
    return make_error(ErrorCode::Invalid, "field name \"" + f.name + "\" must be 1-10 upper-case letters, digits or _");
  switch (f.type) {
    case FieldType::Character:
      if (f.width < 1 || f.width > 65000 || f.decimals != 0)
        return make_error(ErrorCode::Invalid, where + "a C field is 1 to 65000 wide without decimals");
      break;
    case FieldType::Numeric:
      if (f.width < 1 || f.width > 255 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
        return make_error(ErrorCode::Invalid, where + "an N field is 1 to 255 wide with room for its decimals");
      break;
    case FieldType::Logical:
      if (f.width != 1 || f.decimals != 0) return make_error(ErrorCode::Invalid, where + "an L field is 1 wide");
      break;
    case FieldType::Date:
      if (f.width != 8 || f.decimals != 0) return make_error(ErrorCode::Invalid, where + "a D field is 8 wide");
      break;
    default:
      return make_error(ErrorCode::Invalid, where + "type must be C, N, L or D");
  }
  return {};
}

std::string today_ymd() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::string b(3, '\0');
  b[0] = static_cast<char>(tm.tm_year);  // years since 1900
  b[1] = static_cast<char>(tm.tm_mon + 1);
  b[2] = static_cast<char>(tm.tm_mday);
  return b;
}

// The header lock (the append/header byte), held for the length of one scope:
// exclusive to append or to write a record or the header, shared to read the
// record count or a record that another workstation may be writing, so that a
// reader never sees half a record.
class HeaderLock {
 public:
  HeaderLock(File& f, const LockWait* wait, LockKind kind = LockKind::Exclusive)
      : f_(f), st_(f.lock(kLockBase, 1, kind, wait ? *wait : default_lock_wait())) {}
  ~HeaderLock() {
    if (st_) f_.unlock(kLockBase, 1);
  }
  const Status& status() const { return st_; }

 private:
  File& f_;
  Status st_;
};

constexpr std::size_t kStampOffset = 16;
constexpr std::size_t kRunBytes = std::size_t{64} * 1024;  // records a walk in record order reads at a time
constexpr std::uint64_t kMaxWindow = 32ULL << 20;          // records kept for one walk at the most

}  // namespace

// --- field values ---------------------------------------------------------------

std::string encode_c(const FieldDef& def, std::string_view value) {
  return util::padr(value, static_cast<std::size_t>(def.width));
}

Result<std::string> encode_n(const FieldDef& def, double value) {
  const std::string what = def.name + " N(" + std::to_string(def.width) + "," + std::to_string(def.decimals) + ")";
  if (!std::isfinite(value)) return make_error(ErrorCode::Invalid, "not a number for " + what);
  const int dec = def.decimals < 0 ? 0 : def.decimals;
  // Round half away from zero at the field's decimals, as Str() does.
  if (dec <= 15) {
    const double scale = std::pow(10.0, dec);
    const double scaled = value * scale;
    if (std::fabs(scaled) < 1e15) value = std::round(scaled) / scale;
  }
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", dec, value);
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return make_error(ErrorCode::Invalid, "value does not fit " + what);
  std::string text(buf, static_cast<std::size_t>(n));
  if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);  // no "-0.00"
  if (text.size() > static_cast<std::size_t>(def.width))
    return make_error(ErrorCode::Invalid, "value " + text + " does not fit " + what);
  return util::padl(text, static_cast<std::size_t>(def.width));
}

std::string encode_l(bool value) { return value ? "T" : "F"; }

std::string encode_d(const util::Date& value) { return value.dtos(); }

double decode_n(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  std::string num;
  if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+')) num += bytes[i++];
  bool digits = false;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') num += bytes[i++], digits = true;
  if (i < bytes.size() && bytes[i] == '.') {
    num += bytes[i++];
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') num += bytes[i++], digits = true;
  }
  if (!digits) return 0.0;
  return std::strtod(num.c_str(), nullptr);
}

bool decode_l(std::string_view bytes) {
  if (bytes.empty()) return false;
  const char c = bytes[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

util::Date decode_d(std::string_view bytes) { return util::Date::from_dtos(bytes); }

// --- creating and opening -----------------------------------------------------------

DbfTable::~DbfTable() = default;

Status DbfTable::create(const std::string& path, const std::vector<FieldDef>& fields) {
  if (fields.empty()) return make_error(ErrorCode::Invalid, path + ": a table needs at least one field");
  if (fields.size() > 2046) return make_error(ErrorCode::Invalid, path + ": too many fields");
  std::uint32_t reclen = 1;
  for (const auto& f : fields) {
    if (auto s = check_def(f); !s) return s;
    reclen += static_cast<std::uint32_t>(f.width);
  }
  if (reclen > 65535) return make_error(ErrorCode::Invalid, path + ": record longer than 65535 bytes");
  const std::uint32_t hl = static_cast<std::uint32_t>(kDbfHeaderSize + kDbfFieldSize * fields.size() + 1);

  std::string b(hl + 1, '\0');
  b[0] = static_cast<char>(kDbfVersion);
  const std::string ymd = today_ymd();
  b.replace(1, 3, ymd);
  put_u32(b, 4, 0);
  put_u16(b, 8, hl);
  put_u16(b, 10, reclen);
  std::size_t off = kDbfHeaderSize;
  for (const auto& f : fields) {
    std::memcpy(&b[off], f.name.data(), f.name.size());
    b[off + 11] = static_cast<char>(f.type);
    if (f.type == FieldType::Character) {
      b[off + 16] = static_cast<char>(f.width & 0xFF);
      b[off + 17] = static_cast<char>((f.width >> 8) & 0xFF);
    } else {
      b[off + 16] = static_cast<char>(f.width);
      b[off + 17] = static_cast<char>(f.decimals);
    }
    off += kDbfFieldSize;
  }
  b[off] = kDbfTerminator;
  b[off + 1] = kDbfEndMark;

  auto file = File::create(path);
  if (!file) return file.error();
  if (auto s = file->write_at(0, b.data(), b.size()); !s) return s;
  return file->sync();
}

Result<std::unique_ptr<DbfTable>> DbfTable::open(const std::string& path, OpenMode mode, const LockWait* wait,
                                                 bool lockless_reads, bool flock_shares) {
  auto opened = File::open(path);
  if (!opened) return opened.error();
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->file_ = std::move(*opened);
  t->path_ = path;
  t->mode_ = mode;
  t->wait_ = wait;
  t->lockless_ = lockless_reads;
  t->flock_shares_ = flock_shares;

  const LockKind share = mode == OpenMode::Shared ? LockKind::Shared : LockKind::Exclusive;
  if (mode == OpenMode::Exclusive && t->file_.read_only())
    return make_error(ErrorCode::Denied, path + " can only be read here");
  if (!t->file_.try_share(share, flock_shares))
    return make_error(ErrorCode::InUse, path + ": in use by another workstation");

  // The header and the descriptors in one read (they do not change while the
  // table is open: pack and zap need it exclusively), then the size. An
  // appender writes its record before the header, so a count read before the
  // size is never more than the size holds.
  std::string head(2048, '\0');
  auto got = t->file_.read_some_at(0, head.data(), head.size());
  if (!got) return got.error();
  head.resize(*got);
  auto size = t->file_.size();
  if (!size) return size.error();

  if (head.size() < kDbfHeaderSize)
    return corrupt(path, "only " + std::to_string(head.size()) + " bytes, too short for a table header");
  std::string h = head.substr(0, kDbfHeaderSize);
  const auto version = static_cast<unsigned char>(h[0]);
  if (version != kDbfVersion)
    return corrupt(path, "version byte " + hex_byte(version) + " is not a dBASE III table (0x03)");

  const std::uint32_t hl = get_u16(h, 8);
  const std::uint32_t header_reclen = get_u16(h, 10);
  const std::uint32_t header_count = get_u32(h, 4);
  if (hl < kDbfHeaderSize + kDbfFieldSize)
    return corrupt(path, "header length " + std::to_string(hl) + " leaves no room for a field descriptor");
  if (*size < hl)
    return corrupt(path,
                   "file ends at byte " + std::to_string(*size) + ", before the header length " + std::to_string(hl));
  if (head.size() < hl) {
    head.resize(hl);
    if (auto s2 = t->file_.read_at(0, head.data(), hl); !s2) return s2.error();
  }

  const std::string d = head.substr(kDbfHeaderSize, hl - kDbfHeaderSize);

  // Descriptors up to the 0x0D terminator or the header length, whichever comes first.
  std::uint32_t reclen = 1;
  std::size_t pos = 0;
  while (pos + kDbfFieldSize <= d.size() && d[pos] != kDbfTerminator) {
    const std::string raw = d.substr(pos, kDbfFieldSize);
    std::string name(raw.data(), strnlen(raw.data(), 10));
    const std::string label = "field " + std::to_string(t->fields_.size() + 1) + " (" + name + ")";
    if (name.empty()) return corrupt(path, label + " has no name");
    for (char c : name)
      if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F)
        return corrupt(path, label + " has a name that is not printable text");
    const char type = raw[11];
    FieldDef def{util::upper(name), FieldType::Character, 0, 0};
    const unsigned w = static_cast<unsigned char>(raw[16]);
    const unsigned dec = static_cast<unsigned char>(raw[17]);
    switch (type) {
      case 'C':
        def.type = FieldType::Character;
        def.width = static_cast<int>(w + 256 * dec);
        break;
      case 'N':
        def.type = FieldType::Numeric;
        def.width = static_cast<int>(w);
        def.decimals = static_cast<int>(dec);
        if (dec > 0 && dec >= w)
          return corrupt(path, label + " has " + std::to_string(dec) + " decimals in a width of " + std::to_string(w));
        break;
      case 'L':
        def.type = FieldType::Logical;
        def.width = static_cast<int>(w);
        if (w != 1) return corrupt(path, label + " is a logical field " + std::to_string(w) + " wide, not 1");
        break;
      case 'D':
        def.type = FieldType::Date;
        def.width = static_cast<int>(w);
        if (w != 8) return corrupt(path, label + " is a date field " + std::to_string(w) + " wide, not 8");
        break;
      default:
        return corrupt(path,
                       label + " has type " + hex_byte(static_cast<unsigned char>(type)) + ", not one of C N L D");
    }
    if (def.width == 0) return corrupt(path, label + " has width 0");
    t->fields_.push_back({def, reclen});
    reclen += static_cast<std::uint32_t>(def.width);
    pos += kDbfFieldSize;
  }
  if (t->fields_.empty()) return corrupt(path, "no field descriptors");
  // Between the last descriptor and the data: the terminator (0x0D, maybe 0x0D 0x00) or nothing.
  const std::size_t slack = d.size() - pos;
  if (slack >= kDbfFieldSize)
    return corrupt(path, "header length " + std::to_string(hl) + " disagrees with " +
                             std::to_string(t->fields_.size()) + " field descriptors (expected " +
                             std::to_string(kDbfHeaderSize + kDbfFieldSize * t->fields_.size() + 1) + ")");
  if (slack > 0 && d[pos] != kDbfTerminator && d[pos] != '\0')
    return corrupt(path, "header length " + std::to_string(hl) + " cuts into a field descriptor");
  if (reclen > 65535) return corrupt(path, "fields add up to a record longer than 65535 bytes");
  if (header_reclen != reclen)
    return corrupt(path, "record length " + std::to_string(header_reclen) + " in the header, but the fields give " +
                             std::to_string(reclen));

  const std::uint64_t in_file = (*size - hl) / reclen;
  if (header_count > in_file)
    return corrupt(path, "header says " + std::to_string(header_count) + " records, but the file holds only " +
                             std::to_string(in_file));
  if (in_file >= kLockBase) return corrupt(path, "more records than the lock scheme allows");

  t->header_ = h;
  t->header_len_ = hl;
  t->record_len_ = reclen;
  t->count_ = static_cast<std::uint32_t>(in_file);
  t->stamp_ = get_u32(h, kStampOffset);
  t->per_run_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, kRunBytes / reclen));
  t->build_name_table();
  return t;
}

namespace {
// ASCII a-z to A-Z in each byte of a word; other bytes unchanged.
std::uint64_t upper_word(std::uint64_t v) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  const std::uint64_t low7 = v & (0x7F * ones);
  const std::uint64_t ge_a = low7 + (0x80 - 'a') * ones;      // high bit: byte >= 'a'
  const std::uint64_t gt_z = low7 + (0x80 - 'z' - 1) * ones;  // high bit: byte > 'z'
  const std::uint64_t lower = ge_a & ~gt_z & ~v & (0x80 * ones);
  return v ^ (lower >> 2);
}
}  // namespace

bool DbfTable::pack_name(std::string_view name, PackedName& out) {
  if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  }
  if (name.empty() || name.size() > 15) return false;
  // The bytes upper-cased, zero-filled, the length in the last byte (so a
  // name with a NUL in it never equals a shorter one). Built in registers: a
  // byte copy read back as words stalls the store forwarding.
  auto load = [](const char* p, std::size_t n) {  // n <= 8 bytes, byte i at bits 8i
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
  };
  const std::size_t n = name.size();
  out.lo = load(name.data(), n < 8 ? n : 8);
  out.hi = (n > 8 ? load(name.data() + 8, n - 8) : 0) | (static_cast<std::uint64_t>(n) << 56);
  out.lo = upper_word(out.lo);
  out.hi = upper_word(out.hi);
  return true;
}

namespace {
// The top bits of a multiplicative hash (the low bits of the first word are
// the same for every name that starts alike, "USER...").
std::size_t name_hash(std::uint64_t lo, std::uint64_t hi, int bits) {
  const std::uint64_t h = (lo * 0x9E3779B97F4A7C15ULL) ^ (hi * 0xC2B2AE3D27D4EB4FULL);
  return static_cast<std::size_t>((h ^ (h >> 32)) * 0xFF51AFD7ED558CCDULL >> (64 - bits));
}
}  // namespace

void DbfTable::build_name_table() {
  int bits = 4;
  while ((std::size_t{1} << bits) < fields_.size() * 4) ++bits;
  const std::size_t size = std::size_t{1} << bits;
  name_bits_ = bits;
  name_slots_.assign(size, NameSlot{});
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    PackedName p;
    if (!pack_name(fields_[i].def.name, p)) continue;
    std::size_t at = name_hash(p.lo, p.hi, bits);
    while (name_slots_[at].index >= 0 && !(name_slots_[at].name == p)) at = (at + 1) & (size - 1);
    if (name_slots_[at].index < 0) name_slots_[at] = {p, static_cast<int>(i)};  // the first of equal names wins
  }
}

int DbfTable::field_index(std::string_view name) const {
  // Callers mostly pass the same texts again and again (literals, the
  // descriptors' own names): remembered by where the text lives, checked by
  // what it says.
  Hint& hint = hints_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % hints_.size()];
  if (hint.text == name.data() && hint.index >= 0) {
    const std::string& known = fields_[static_cast<std::size_t>(hint.index)].def.name;
    if (known.size() == name.size() &&
        (known.data() == name.data() || std::equal(known.begin(), known.end(), name.begin())))
      return hint.index;
  }
  PackedName want;
  if (name_slots_.empty() || !pack_name(name, want)) return -1;
  const std::size_t mask = name_slots_.size() - 1;
  for (std::size_t at = name_hash(want.lo, want.hi, name_bits_);; at = (at + 1) & mask) {
    const NameSlot& slot = name_slots_[at];
    if (slot.index < 0 || slot.name == want) {
      if (slot.index >= 0) hint = {name.data(), slot.index};
      return slot.index;
    }
  }
}

// --- records --------------------------------------------------------------------------

Result<std::uint32_t> DbfTable::record_count() {
  HeaderLock hlock(file_, wait_, LockKind::Shared);
  if (!hlock.status()) return hlock.status().error();
  auto size = file_.size();
  if (!size) return size.error();
  const std::uint64_t n = *size < header_len_ ? 0 : (*size - header_len_) / record_len_;
  count_ = static_cast<std::uint32_t>(n < kLockBase ? n : kLockBase - 1);
  return count_;
}

Status DbfTable::read_record(std::uint32_t n, std::string& out) {
  if (n == 0) return make_error(ErrorCode::NotFound, path_ + ": no record 0");
  if (n > count_) {
    auto c = record_count();
    if (!c) return c.error();
    if (n > *c) return make_error(ErrorCode::NotFound, path_ + ": no record " + std::to_string(n));
  }
  const std::uint64_t at = header_len_ + static_cast<std::uint64_t>(n - 1) * record_len_;
  out.resize(record_len_);
  if (can_write(n)) return file_.read_at(at, out.data(), record_len_);  // nobody else may be writing it
  HeaderLock guard(file_, wait_, LockKind::Shared);
  if (!guard.status()) return guard.status();
  return file_.read_at(at, out.data(), record_len_);
}

Status DbfTable::read_records(std::uint32_t first, std::uint32_t n, std::string& out) {
  out.resize(static_cast<std::size_t>(n) * record_len_);
  if (n == 0) return {};
  const std::uint64_t at = header_len_ + static_cast<std::uint64_t>(first - 1) * record_len_;
  if (mode_ == OpenMode::Exclusive || flocked_) return file_.read_at(at, out.data(), out.size());
  HeaderLock guard(file_, wait_, LockKind::Shared);
  if (!guard.status()) return guard.status();
  return file_.read_at(at, out.data(), out.size());
}

Status DbfTable::scan_records(std::uint32_t count, const std::function<void(std::uint32_t, std::string_view)>& each) {
  if (count == 0) return {};
  const std::uint64_t end = header_len_ + static_cast<std::uint64_t>(count) * record_len_;
  if (mode_ == OpenMode::Exclusive || flocked_) {
    bool mapped_all = false;
    const bool mapped = file_.with_mapping(end, [&](const char* base) {
      each(1, std::string_view(base + header_len_, static_cast<std::size_t>(end - header_len_)));
      mapped_all = true;
    });
    if (mapped && mapped_all) return {};
  }
  constexpr std::uint32_t kRun = 1024;
  std::string buf;
  for (std::uint32_t first = 1; first <= count; first += kRun) {
    const std::uint32_t n = std::min(kRun, count - first + 1);
    if (auto s = read_records(first, n, buf); !s) return s;
    each(first, buf);
  }
  return {};
}

bool DbfTable::can_write(std::uint32_t n) const {
  return mode_ == OpenMode::Exclusive || flocked_ || locked_.count(n) != 0;
}

Status DbfTable::write_record(std::uint32_t n, std::string_view rec) {
  if (rec.size() != record_len_) return make_error(ErrorCode::Invalid, path_ + ": record of the wrong length");
  if (!can_write(n)) return make_error(ErrorCode::Locked, path_ + ": record " + std::to_string(n) + " is not locked");
  if (n == 0 || n > count_) {
    auto c = record_count();
    if (!c) return c.error();
    if (n == 0 || n > *c) return make_error(ErrorCode::NotFound, path_ + ": no record " + std::to_string(n));
  }
  const std::uint64_t at = header_len_ + static_cast<std::uint64_t>(n - 1) * record_len_;
  if (n >= win_first_ && n < win_first_ + win_n_)
    win_.replace(static_cast<std::size_t>(n - win_first_) * record_len_, record_len_, rec);
  // The change stamp before the record, both under the header lock: a
  // failure of either leaves the record as it was (a new stamp alone only
  // makes readers look again), so a failed write never half-changes a record.
  if (mode_ == OpenMode::Exclusive) {
    if (auto s = write_stamp(); !s) return s;
    return file_.write_at(at, rec.data(), rec.size());
  }
  HeaderLock guard(file_, wait_);
  if (!guard.status()) return guard.status();
  if (auto s = write_stamp(); !s) return s;
  return file_.write_at(at, rec.data(), rec.size());
}

std::uint32_t DbfTable::new_stamp() {
  if (stamp_state_ == 0) {
    // Seeded from the moment, the process and this handle: different
    // workstations and handles never march in step.
    std::uint64_t z = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<std::uint64_t>(::getpid()) << 32) ^ reinterpret_cast<std::uintptr_t>(this) ^
                      (static_cast<std::uint64_t>(stamp_) << 16);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    stamp_state_ = (z ^ (z >> 31)) | 1;
  }
  std::uint32_t v;
  do {
    stamp_state_ ^= stamp_state_ << 13;
    stamp_state_ ^= stamp_state_ >> 7;
    stamp_state_ ^= stamp_state_ << 17;
    v = static_cast<std::uint32_t>(stamp_state_ >> 16);
  } while (v == stamp_ || v == 0);
  return v;
}

Status DbfTable::write_stamp() {
  const std::uint32_t v = new_stamp();
  std::string b(4, '\0');
  put_u32(b, 0, v);
  if (auto s = file_.write_at(kStampOffset, b.data(), b.size()); !s) return s;
  stamp_ = v;
  header_.replace(kStampOffset, 4, b);
  return {};
}

Result<DbfTable::Token> DbfTable::token() {
  std::string h(kDbfHeaderSize, '\0');
  Result<std::size_t> got = std::size_t{0};
  if (lockless_ || mode_ == OpenMode::Exclusive) {
    got = file_.read_some_at(0, h.data(), h.size());
  } else {
    HeaderLock guard(file_, wait_, LockKind::Shared);
    if (!guard.status()) return guard.status().error();
    got = file_.read_some_at(0, h.data(), h.size());
  }
  if (!got) return got.error();
  if (*got < kDbfHeaderSize) return corrupt(path_, "the header is gone");
  return Token{get_u32(h, 4), get_u32(h, kStampOffset)};
}

Result<std::uint32_t> DbfTable::header_count() {
  HeaderLock guard(file_, wait_, LockKind::Shared);
  if (!guard.status()) return guard.status().error();
  std::string h(kDbfHeaderSize, '\0');
  if (auto s = file_.read_at(0, h.data(), h.size()); !s) return s.error();
  return get_u32(h, 4);
}

Status DbfTable::fix_header_count() {
  HeaderLock guard(file_, wait_);
  if (!guard.status()) return guard.status();
  std::string h(kDbfHeaderSize, '\0');
  if (auto s = file_.read_at(0, h.data(), h.size()); !s) return s;
  auto size = file_.size();
  if (!size) return size.error();
  const std::uint64_t n = *size < header_len_ ? 0 : (*size - header_len_) / record_len_;
  count_ = static_cast<std::uint32_t>(n < kLockBase ? n : kLockBase - 1);
  if (get_u32(h, 4) == count_) return {};
  return write_header(count_);
}

bool DbfTable::locked_elsewhere(std::uint32_t n) const {
  if (flocked_ || locked_.count(n) || mode_ == OpenMode::Exclusive) return false;
  if (file_.locked_elsewhere(kLockBase + n, 1)) return true;
  // Every record's byte lies inside the file lock's range, so a lock found
  // there is the file lock only when it is longer than one byte (the two
  // cannot be held elsewhere at once: they exclude each other).
  std::uint64_t held = 0;
  return file_.locked_elsewhere(kFileLockStart, kFileLockLength, &held) && held > 1;
}

// --- walks ------------------------------------------------------------------------------

void DbfTable::forget_walk() {
  win_.clear();
  win_first_ = win_n_ = 0;
}

// Reads records [lo, hi] (1-based, hi clamped to the count) into the window,
// keeping what the window holds when the two meet and fit together.
Status DbfTable::load_window(std::uint32_t lo, std::uint32_t hi) {
  std::optional<HeaderLock> guard;
  if (mode_ != OpenMode::Exclusive && !flocked_) {
    guard.emplace(file_, wait_, LockKind::Shared);
    if (!guard->status()) return guard->status();
  }
  // Records below the count already known are there (a shared table only
  // grows); the size is asked only for records past it.
  if (hi > count_) {
    auto size = file_.size();
    if (!size) return size.error();
    const std::uint64_t in_file = *size < header_len_ ? 0 : (*size - header_len_) / record_len_;
    count_ = static_cast<std::uint32_t>(in_file < kLockBase ? in_file : kLockBase - 1);
    if (hi > count_) hi = count_;
  }
  if (lo > hi) return {};
  auto read = [&](std::uint32_t a, std::uint32_t b, char* into) {
    return file_.read_at(header_len_ + static_cast<std::uint64_t>(a - 1) * record_len_, into,
                         static_cast<std::size_t>(b - a + 1) * record_len_);
  };
  const std::uint32_t win_last = win_first_ + win_n_ - 1;
  const std::uint32_t new_lo = std::min(lo, win_n_ ? win_first_ : lo);
  const std::uint32_t new_hi = std::max(hi, win_n_ ? win_last : hi);
  const bool meets = win_n_ != 0 && lo <= win_last + 1 && hi + 1 >= win_first_;
  if (meets && static_cast<std::uint64_t>(new_hi - new_lo + 1) * record_len_ <= kMaxWindow) {
    // Grow the window at either end.
    std::string grown(static_cast<std::size_t>(new_hi - new_lo + 1) * record_len_, '\0');
    if (new_lo < win_first_)
      if (auto s = read(new_lo, win_first_ - 1, grown.data()); !s) return s;
    std::memcpy(grown.data() + static_cast<std::size_t>(win_first_ - new_lo) * record_len_, win_.data(), win_.size());
    if (new_hi > win_last)
      if (auto s =
              read(win_last + 1, new_hi, grown.data() + static_cast<std::size_t>(win_last + 1 - new_lo) * record_len_);
          !s)
        return s;
    win_ = std::move(grown);
    win_first_ = new_lo;
    win_n_ = new_hi - new_lo + 1;
    return {};
  }
  win_.resize(static_cast<std::size_t>(hi - lo + 1) * record_len_);
  if (auto s = read(lo, hi, win_.data()); !s) {
    forget_walk();
    return s;
  }
  win_first_ = lo;
  win_n_ = hi - lo + 1;
  return {};
}

Status DbfTable::prefetch(const std::vector<std::uint32_t>& recnos) {
  std::uint32_t lo = 0, hi = 0;
  bool any_missing = false;
  for (std::uint32_t n : recnos) {
    if (n == 0) continue;
    if (n < win_first_ || n >= win_first_ + win_n_) any_missing = true;
    lo = lo == 0 ? n : std::min(lo, n);
    hi = std::max(hi, n);
  }
  if (!any_missing) return {};
  // Records close together (a log read in its order): the records of the
  // walk's next block (twice this one) come with them, up to a run.
  if (recnos.size() > 1 && (static_cast<std::uint64_t>(hi) - lo + 1) <= 2 * recnos.size()) {
    const auto more = static_cast<std::uint32_t>(std::min<std::size_t>(per_run_, 2 * recnos.size()));
    if (recnos.back() < recnos.front())
      lo = lo > more ? lo - more : 1;
    else
      hi = std::max(hi, std::min(hi + more, count_));  // no further than the records known
  }
  // A block spread over most of the table (an order other than the record
  // order): the walk will want the rest too, so the whole table comes at once.
  if (count_ > 0 && hi - lo + 1 > count_ / 2 && static_cast<std::uint64_t>(count_) * record_len_ <= kMaxWindow) {
    lo = 1;
    hi = std::max(hi, count_);
  }
  if ((static_cast<std::uint64_t>(hi) - lo + 1) * record_len_ > kMaxWindow) return {};  // read one by one
  return load_window(lo, hi);
}

Status DbfTable::read_walk(std::uint32_t n, std::string& out, int dir) {
  if (n == 0) return make_error(ErrorCode::NotFound, path_ + ": no record 0");
  if (n < win_first_ || n >= win_first_ + win_n_) {
    // A run of records in the walk's direction.
    const std::uint32_t lo = dir < 0 ? (n > per_run_ ? n - per_run_ + 1 : 1) : n;
    const std::uint32_t hi = dir < 0 ? n : (n + per_run_ - 1 < n ? n : n + per_run_ - 1);
    if (auto s = load_window(lo, hi); !s) return s;
    if (n < win_first_ || n >= win_first_ + win_n_)
      return make_error(ErrorCode::NotFound, path_ + ": no record " + std::to_string(n));
  }
  out.assign(win_, static_cast<std::size_t>(n - win_first_) * record_len_, record_len_);
  return {};
}

std::string DbfTable::header_bytes(std::uint32_t count) {
  std::string b = header_;
  put_u32(b, kStampOffset, new_stamp());
  b[0] = static_cast<char>(kDbfVersion);
  b.replace(1, 3, today_ymd());
  put_u32(b, 4, count);
  put_u16(b, 8, header_len_);
  put_u16(b, 10, record_len_);
  return b;
}

Status DbfTable::write_header(std::uint32_t count) {
  const std::string b = header_bytes(count);
  if (auto s = file_.write_at(0, b.data(), b.size()); !s) return s;
  header_ = b;
  stamp_ = get_u32(b, kStampOffset);
  return {};
}

Result<std::uint32_t> DbfTable::append(std::string_view rec) {
  if (rec.size() != record_len_) return make_error(ErrorCode::Invalid, path_ + ": record of the wrong length");
  if (file_.read_only()) return make_error(ErrorCode::Denied, path_ + " can only be read here");
  std::int64_t waited = 0, step = 1;
  for (;;) {
    {
      HeaderLock hlock(file_, wait_);
      if (!hlock.status()) return hlock.status().error();
      auto size = file_.size();
      if (!size) return size.error();
      const std::uint64_t count = *size < header_len_ ? 0 : (*size - header_len_) / record_len_;
      const std::uint64_t end = header_len_ + (count + 1) * record_len_;
      if (count + 1 >= kLockBase || end >= kLockBase)
        return make_error(ErrorCode::Invalid, path_ + ": the table is full");
      const auto n = static_cast<std::uint32_t>(count + 1);
      if (flocked_ || locked_.count(n) != 0 || lock_record(n)) {
        std::string buf(rec);
        buf += kDbfEndMark;
        // A failed write or header leaves the file as it was: no half record,
        // no record without its header.
        auto undo = [&](const Status& s) -> Result<std::uint32_t> {
          (void)file_.truncate(*size);  // best effort: the failure `s` is the one returned
          unlock_record(n);
          return s.error();
        };
        if (auto s = file_.write_at(header_len_ + count * record_len_, buf.data(), buf.size()); !s) return undo(s);
        if (auto s = write_header(n); !s) return undo(s);
        count_ = n;
        return n;
      }
    }
    // Another workstation holds the new record's byte (a file lock): wait a
    // little with the header free, then look again.
    if (!pause_for_lock(wait_ ? *wait_ : default_lock_wait(), waited, step))
      return make_error(ErrorCode::Locked, path_ + ": cannot lock a new record: the table is locked");
  }
}

Result<bool> DbfTable::take_back(std::uint32_t n) {
  if (!can_write(n)) return make_error(ErrorCode::Locked, path_ + ": record " + std::to_string(n) + " is not locked");
  HeaderLock hlock(file_, wait_);
  if (!hlock.status()) return hlock.status().error();
  auto size = file_.size();
  if (!size) return size.error();
  const std::uint64_t count = *size < header_len_ ? 0 : (*size - header_len_) / record_len_;
  if (n == 0 || count != n) return false;
  const std::uint64_t end = header_len_ + static_cast<std::uint64_t>(n - 1) * record_len_;
  if (auto s = write_header(n - 1); !s) return s.error();
  if (auto s = file_.truncate(end); !s) return s.error();
  count_ = n - 1;
  if (n >= win_first_ && n < win_first_ + win_n_) forget_walk();
  const char mark = kDbfEndMark;
  if (auto s = file_.write_at(end, &mark, 1); !s) return s.error();
  return true;
}

// --- locks ----------------------------------------------------------------------------------

bool DbfTable::lock_record(std::uint32_t n) {
  if (flocked_ || locked_.count(n)) return true;
  if (file_.read_only()) return false;
  if (!file_.try_lock(kLockBase + n, 1, LockKind::Exclusive)) return false;
  locked_.insert(n);
  return true;
}

void DbfTable::unlock_record(std::uint32_t n) {
  if (flocked_) return;  // the byte belongs to the file lock's range now
  if (locked_.erase(n)) file_.unlock(kLockBase + n, 1);
}

bool DbfTable::lock_file() {
  if (flocked_) return true;
  if (file_.read_only()) return false;
  if (!file_.try_lock(kFileLockStart, kFileLockLength, LockKind::Exclusive)) return false;
  flocked_ = true;
  locked_.clear();  // merged into the file lock's range
  return true;
}

void DbfTable::unlock_all() {
  if (flocked_) file_.unlock(kFileLockStart, kFileLockLength);
  for (auto n : locked_) file_.unlock(kLockBase + n, 1);
  flocked_ = false;
  locked_.clear();
}

// --- maintenance ---------------------------------------------------------------------------------

Status DbfTable::pack(const std::function<bool(std::uint32_t, std::string_view)>& keep,
                      const std::function<void(std::uint32_t)>& each) {
  if (mode_ != OpenMode::Exclusive) return make_error(ErrorCode::Invalid, path_ + ": pack needs exclusive use");
  auto total = record_count();
  if (!total) return total.error();
  // The copy gets an unpredictable name beside the table, is never reached
  // through a link, and keeps the table's permissions and group.
  std::string tmp;
  const std::string name = path_.substr(path_.rfind('/') == std::string::npos ? 0 : path_.rfind('/') + 1);
  auto out = File::create_scratch(dir_of(path_), name + ".pack", tmp);
  if (!out) return out.error();
  if (!out->try_share(LockKind::Exclusive, flock_shares_)) {
    (void)erase_file(tmp);  // clean-up; what is left is removed as stale scratch
    return make_error(ErrorCode::InUse, tmp + ": in use");
  }
  out->match_mode(&file_);
  forget_walk();
  auto fail = [&](Status s) {
    out->close();
    (void)erase_file(tmp);
    return s;
  };
  // Header and descriptors exactly as they are, the count fixed at the end.
  std::string head(header_len_, '\0');
  if (auto s = file_.read_at(0, head.data(), head.size()); !s) return fail(s);
  if (auto s = out->write_at(0, head.data(), head.size()); !s) return fail(s);

  constexpr std::uint32_t kChunk = 256;
  std::string in, kept;
  std::uint32_t written = 0;
  for (std::uint32_t first = 1; first <= *total; first += kChunk) {
    const std::uint32_t n = std::min<std::uint32_t>(kChunk, *total - first + 1);
    if (auto s = read_records(first, n, in); !s) return fail(s);
    kept.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string_view rec(in.data() + static_cast<std::size_t>(i) * record_len_, record_len_);
      if (each) each(first + i);
      if (keep(first + i, rec)) kept.append(rec);
    }
    if (auto s =
            out->write_at(header_len_ + static_cast<std::uint64_t>(written) * record_len_, kept.data(), kept.size());
        !s)
      return fail(s);
    written += static_cast<std::uint32_t>(kept.size() / record_len_);
  }
  const std::uint64_t end = header_len_ + static_cast<std::uint64_t>(written) * record_len_;
  const char mark = kDbfEndMark;
  if (auto s = out->write_at(end, &mark, 1); !s) return fail(s);
  const std::string h = header_bytes(written);
  if (auto s = out->write_at(0, h.data(), h.size()); !s) return fail(s);
  if (auto s = out->sync(); !s) return fail(s);
  if (auto s = rename_file(tmp, path_); !s) return fail(s);
  // The packed file, already held exclusively, becomes this table.
  File packed = std::move(*out);
  file_ = std::move(packed);
  header_ = h;
  count_ = written;
  locked_.clear();
  flocked_ = false;
  return {};
}

Status DbfTable::zap() {
  if (mode_ != OpenMode::Exclusive) return make_error(ErrorCode::Invalid, path_ + ": zap needs exclusive use");
  forget_walk();
  // The header first: stopped after it, the records are all still there (the
  // count in use comes from the size) and only the stated count is low.
  if (auto s = write_header(0); !s) return s;
  if (auto s = file_.truncate(header_len_); !s) return s;
  count_ = 0;
  const char mark = kDbfEndMark;
  if (auto s = file_.write_at(header_len_, &mark, 1); !s) return s;
  return file_.sync();
}

Status DbfTable::sync() { return file_.sync(); }

}  // namespace tavlex::store
