#include "store/dbf.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "util/text.h"

namespace tavlex::store {

namespace {

std::uint16_t get_u16(const std::string& b, std::size_t off) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[off]) |
                                    (static_cast<unsigned char>(b[off + 1]) << 8));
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
  explicit HeaderLock(File& f, LockKind kind = LockKind::Exclusive) : f_(f), st_(f.lock(kLockBase, 1, kind)) {}
  ~HeaderLock() {
    if (st_) f_.unlock(kLockBase, 1);
  }
  const Status& status() const { return st_; }

private:
  File& f_;
  Status st_;
};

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

Result<std::unique_ptr<DbfTable>> DbfTable::open(const std::string& path, OpenMode mode) {
  auto opened = File::open(path);
  if (!opened) return opened.error();
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->file_ = std::move(*opened);
  t->path_ = path;
  t->mode_ = mode;

  const LockKind share = mode == OpenMode::Shared ? LockKind::Shared : LockKind::Exclusive;
  if (!t->file_.try_lock(kShareLockPos, 1, share))
    return make_error(ErrorCode::InUse, path + ": in use by another workstation");

  HeaderLock hlock(t->file_, LockKind::Shared);
  if (!hlock.status()) return hlock.status().error();
  auto size = t->file_.size();
  if (!size) return size.error();

  std::string h(kDbfHeaderSize, '\0');
  auto got = t->file_.read_some_at(0, h.data(), h.size());
  if (!got) return got.error();
  if (*got < kDbfHeaderSize)
    return corrupt(path, "only " + std::to_string(*got) + " bytes, too short for a table header");
  const auto version = static_cast<unsigned char>(h[0]);
  if (version != kDbfVersion)
    return corrupt(path, "version byte " + hex_byte(version) + " is not a dBASE III table (0x03)");

  const std::uint32_t hl = get_u16(h, 8);
  const std::uint32_t header_reclen = get_u16(h, 10);
  const std::uint32_t header_count = get_u32(h, 4);
  if (hl < kDbfHeaderSize + kDbfFieldSize)
    return corrupt(path, "header length " + std::to_string(hl) + " leaves no room for a field descriptor");
  if (*size < hl)
    return corrupt(path, "file ends at byte " + std::to_string(*size) + ", before the header length " +
                             std::to_string(hl));

  std::string d(hl - kDbfHeaderSize, '\0');
  if (auto s = t->file_.read_at(kDbfHeaderSize, d.data(), d.size()); !s) return s.error();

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
          return corrupt(path, label + " has " + std::to_string(dec) + " decimals in a width of " +
                                   std::to_string(w));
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
        return corrupt(path, label + " has type " + hex_byte(static_cast<unsigned char>(type)) +
                                 ", not one of C N L D");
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
  return t;
}

int DbfTable::field_index(std::string_view name) const {
  const std::string want = util::upper(util::trim(name));
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].def.name == want) return static_cast<int>(i);
  return -1;
}

// --- records --------------------------------------------------------------------------

Result<std::uint32_t> DbfTable::record_count() {
  HeaderLock hlock(file_, LockKind::Shared);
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
  HeaderLock guard(file_, LockKind::Shared);
  if (!guard.status()) return guard.status();
  return file_.read_at(at, out.data(), record_len_);
}

Status DbfTable::read_records(std::uint32_t first, std::uint32_t n, std::string& out) {
  out.resize(static_cast<std::size_t>(n) * record_len_);
  if (n == 0) return {};
  return file_.read_at(header_len_ + static_cast<std::uint64_t>(first - 1) * record_len_, out.data(), out.size());
}

bool DbfTable::can_write(std::uint32_t n) const {
  return mode_ == OpenMode::Exclusive || flocked_ || locked_.count(n) != 0;
}

Status DbfTable::write_record(std::uint32_t n, std::string_view rec) {
  if (rec.size() != record_len_) return make_error(ErrorCode::Invalid, path_ + ": record of the wrong length");
  if (!can_write(n))
    return make_error(ErrorCode::Locked, path_ + ": record " + std::to_string(n) + " is not locked");
  if (n == 0 || n > count_) {
    auto c = record_count();
    if (!c) return c.error();
    if (n == 0 || n > *c) return make_error(ErrorCode::NotFound, path_ + ": no record " + std::to_string(n));
  }
  const std::uint64_t at = header_len_ + static_cast<std::uint64_t>(n - 1) * record_len_;
  if (mode_ == OpenMode::Exclusive) return file_.write_at(at, rec.data(), rec.size());
  HeaderLock guard(file_);
  if (!guard.status()) return guard.status();
  return file_.write_at(at, rec.data(), rec.size());
}

std::string DbfTable::header_bytes(std::uint32_t count) const {
  std::string b = header_;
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
  return {};
}

Result<std::uint32_t> DbfTable::append(std::string_view rec) {
  if (rec.size() != record_len_) return make_error(ErrorCode::Invalid, path_ + ": record of the wrong length");
  HeaderLock hlock(file_);
  if (!hlock.status()) return hlock.status().error();
  auto size = file_.size();
  if (!size) return size.error();
  const std::uint64_t count = *size < header_len_ ? 0 : (*size - header_len_) / record_len_;
  const std::uint64_t end = header_len_ + (count + 1) * record_len_;
  if (count + 1 >= kLockBase || end >= kLockBase)
    return make_error(ErrorCode::Invalid, path_ + ": the table is full");
  const auto n = static_cast<std::uint32_t>(count + 1);
  if (!flocked_ && locked_.count(n) == 0) {
    if (!lock_record(n))
      return make_error(ErrorCode::Locked, path_ + ": cannot lock the new record " + std::to_string(n));
  }
  std::string buf(rec);
  buf += kDbfEndMark;
  if (auto s = file_.write_at(header_len_ + count * record_len_, buf.data(), buf.size()); !s) {
    unlock_record(n);
    return s.error();
  }
  count_ = n;
  if (auto s = write_header(n); !s) return s.error();
  return n;
}

// --- locks ----------------------------------------------------------------------------------

bool DbfTable::lock_record(std::uint32_t n) {
  if (flocked_ || locked_.count(n)) return true;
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
  const std::string tmp = path_ + ".pack" + std::to_string(::getpid());
  auto out = File::create(tmp, true);
  if (!out) return out.error();
  if (!out->try_lock(kShareLockPos, 1, LockKind::Exclusive)) {
    (void)erase_file(tmp);
    return make_error(ErrorCode::InUse, tmp + ": in use");
  }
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
    if (auto s = out->write_at(header_len_ + static_cast<std::uint64_t>(written) * record_len_, kept.data(),
                               kept.size());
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
  if (auto s = file_.truncate(header_len_); !s) return s;
  const char mark = kDbfEndMark;
  if (auto s = file_.write_at(header_len_, &mark, 1); !s) return s;
  count_ = 0;
  if (auto s = write_header(0); !s) return s;
  return file_.sync();
}

Status DbfTable::sync() { return file_.sync(); }

}  // namespace tavlex::store
