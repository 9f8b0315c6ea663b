/*
 * Tests the dBase III table layer. This covers encoding and decoding field values, creating tables
 * and validating headers on open, and appending, reading and writing records under record and file
 * locks. It also covers shared and exclusive opens, pack and zap, and exchanging files with the
 * Python dbf and dbfread libraries. The helpers slurp and spit read and write raw bytes, so tests
 * can inspect files and damage them on purpose. A record is a string of record_len bytes: byte 0
 * is the deletion flag ('*' means deleted), and each field lies at the offset the header gives it.
 */
#include "store/dbf.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "store/tables.h"
#include "support/tempdir.h"

namespace tavlex::store {
namespace {

// One-letter aliases keep the FieldDef tables below short.
constexpr FieldType C = FieldType::Character;
constexpr FieldType N = FieldType::Numeric;
constexpr FieldType L = FieldType::Logical;
constexpr FieldType D = FieldType::Date;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Reports an open failure through EXPECT and returns null, so callers must still ASSERT on the
// pointer before using it.
std::unique_ptr<DbfTable> open_ok(const std::string& path, OpenMode mode = OpenMode::Exclusive) {
  auto t = DbfTable::open(path, mode);
  EXPECT_TRUE(t.ok()) << (t.ok() ? "" : t.error().message);
  return t.ok() ? std::move(*t) : nullptr;
}

// Builds a record from (field, bytes) pairs over a blank record.
std::string record(const DbfTable& t, const std::vector<std::pair<std::string, std::string>>& values) {
  // Starts from blank_record so that unnamed fields keep their blank bytes. replace writes exactly
  // the field width, so each value must already be encoded to that width.
  std::string rec = t.blank_record();
  for (const auto& [name, bytes] : values) {
    const auto& f = t.fields()[static_cast<std::size_t>(t.field_index(name))];
    rec.replace(f.offset, static_cast<std::size_t>(f.def.width), bytes);
  }
  return rec;
}

// Returns the bytes of one field cut from a raw record.
std::string field(const DbfTable& t, const std::string& rec, const std::string& name) {
  const auto& f = t.fields()[static_cast<std::size_t>(t.field_index(name))];
  return rec.substr(f.offset, static_cast<std::size_t>(f.def.width));
}

TEST(DbfValues, EncodeAndDecodeEveryType) {
  const FieldDef name{"ACTYNAME", C, 50}, incr{"SYSTINCR", N, 5, 2}, logs{"USERLOGS", N, 6}, time{"ACTYTIME", C, 5};
  // A 64-character name is cut to the field; a clock time keeps HH:MM.
  EXPECT_EQ(encode_c(name, std::string(64, 'X')), std::string(50, 'X'));
  // A width-5 character field keeps the first five characters, and shorter text is padded with
  // spaces on the right.
  EXPECT_EQ(encode_c(time, "14:07:59"), "14:07");
  EXPECT_EQ(encode_c(time, "AB"), "AB   ");

  struct NumCase {
    FieldDef def;
    double value;
    const char* bytes;
  };
  // Numbers are right-aligned to the width with the declared decimals, and decoding the bytes
  // gives the same value as stod of the expected text.
  for (const auto& c : std::vector<NumCase>{{incr, 0.25, " 0.25"},
                                            {incr, 24, "24.00"},
                                            {incr, -1.5, "-1.50"},
                                            {incr, 0.125, " 0.13"},   // rounds half away from zero
                                            {incr, -0.001, " 0.00"},  // no negative zero
                                            {logs, 999999, "999999"},
                                            {logs, -12, "   -12"},
                                            {logs, 7.6, "     8"}}) {
    auto e = encode_n(c.def, c.value);
    ASSERT_TRUE(e.ok()) << c.value;
    EXPECT_EQ(*e, c.bytes) << c.value;
    EXPECT_DOUBLE_EQ(decode_n(*e), std::stod(c.bytes)) << c.value;
  }
  // With width 5 and 2 decimals, 100.00 and -10.00 need six characters, so encoding fails with
  // Invalid instead of truncating the value.
  for (double too_wide : {100.0, -10.0, 1e300}) {
    auto e = encode_n(incr, too_wide);
    ASSERT_FALSE(e.ok()) << too_wide;
    EXPECT_EQ(e.error().code, ErrorCode::Invalid);
  }
  // 1000000 needs seven digits for a width of 6.
  EXPECT_FALSE(encode_n(logs, 1000000).ok());

  // Blank values and what other writers leave in the fields.
  EXPECT_EQ(decode_n("     "), 0.0);
  // Blank and asterisk-filled numeric fields both decode to 0.
  EXPECT_EQ(decode_n("*****"), 0.0);
  EXPECT_EQ(decode_n("  -3.5"), -3.5);
  EXPECT_FALSE(decode_l(" "));
  // A blank or "?" logical decodes as false, while "y" is read as true.
  EXPECT_FALSE(decode_l("?"));
  EXPECT_TRUE(decode_l("y"));
  EXPECT_TRUE(decode_l(encode_l(true)));
  EXPECT_FALSE(decode_l(encode_l(false)));
  EXPECT_TRUE(decode_d("        ").empty());
  EXPECT_EQ(decode_d(encode_d(util::Date::from_ymd(2024, 2, 29))), util::Date::from_ymd(2024, 2, 29));
  // An empty Date encodes as eight spaces and decodes back to empty.
  EXPECT_EQ(encode_d(util::Date{}), "        ");
}

TEST(DbfTable, CreatesTheBoardTablesAsDbaseThreeFiles) {
  test::TempDir dir;
  for (const auto& def : board_tables()) {
    const auto& fields = def.fields();
    const std::string path = dir.file(def.file);
    ASSERT_TRUE(DbfTable::create(path, fields).ok()) << def.file;
    EXPECT_FALSE(DbfTable::create(path, fields).ok()) << "an existing table is left alone";

    const std::string bytes = slurp(path);
    // For example, a table with 6 fields has a header of 32 + 192 + 1 = 225 bytes, ending in the
    // 0x0D terminator.
    const std::size_t hl = 32 + 32 * fields.size() + 1;
    // An empty table is its header followed only by the 0x1A end mark.
    ASSERT_EQ(bytes.size(), hl + 1);
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_GE(static_cast<unsigned char>(bytes[1]), 100) << "year - 1900";
    EXPECT_EQ(bytes[hl - 1], 0x0D);
    EXPECT_EQ(bytes[hl], 0x1A);

    auto t = open_ok(path);
    ASSERT_TRUE(t);
    // Starts at 1 for the deletion flag. Each field's offset is 1 plus the widths of the fields
    // before it.
    std::uint32_t reclen = 1;
    ASSERT_EQ(t->fields().size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto& got = t->fields()[i].def;
      EXPECT_EQ(got.name, fields[i].name);
      EXPECT_EQ(got.type, fields[i].type);
      EXPECT_EQ(got.width, fields[i].width);
      EXPECT_EQ(got.decimals, fields[i].decimals);
      EXPECT_EQ(t->fields()[i].offset, reclen);
      reclen += static_cast<std::uint32_t>(fields[i].width);
      std::string lower = fields[i].name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(t->field_index(fields[i].name), static_cast<int>(i));
      // Lookup ignores case and surrounding spaces.
      EXPECT_EQ(t->field_index(" " + lower + "  "), static_cast<int>(i));
    }
    EXPECT_EQ(t->header_len(), hl);
    EXPECT_EQ(t->record_len(), reclen);
    EXPECT_EQ(t->cached_count(), 0u);
  }
}

TEST(DbfTable, FieldLookupByNameMissesWhatIsNotAName) {
  test::TempDir dir;
  const std::string path = dir.file("F.DBF");
  ASSERT_TRUE(DbfTable::create(path, {{"NAME", C, 4}, {"NAME_LONG1", C, 2}, {"N2", N, 3}}).ok());
  auto t = open_ok(path);
  ASSERT_TRUE(t);
  // Prefixes, extensions, embedded spaces or NULs, and names longer than ten characters all miss
  // with -1, while a trailing space is trimmed.
  const struct {
    std::string name;
    int index;
  } cases[] = {
      {"name", 0},   {"Name_Long1", 1}, {"n2", 2},
      {"NAM", -1},   {"NAMEX", -1},     {"NAME_LONG1X", -1},
      {"", -1},      {"   ", -1},       {std::string("NAME\0", 5), -1},
      {"NA ME", -1}, {"N2 ", 2},        {"NAME_LONG1234567", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(t->field_index(c.name), c.index) << c.name;
}

TEST(DbfTable, RejectsBadFieldDefinitions) {
  test::TempDir dir;
  // Rejected definitions: an empty field list, a lower-case name, a name longer than ten
  // characters, zero width, a logical not 1 wide, a date not 8 wide, and 2 decimals in a width of
  // 3. A refused create leaves no file behind.
  for (const auto& bad : std::vector<std::vector<FieldDef>>{
           {},
           {{"lower", C, 5}},
           {{"TOOLONGNAME1", C, 5}},
           {{"ZERO", C, 0}},
           {{"FLAG", L, 2}},
           {{"WHEN", D, 6}},
           {{"AMOUNT", N, 3, 2}},
       }) {
    auto s = DbfTable::create(dir.file("BAD.DB"), bad);
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(file_exists(dir.file("BAD.DB")));
  }
}

TEST(DbfTable, AppendsWritesAndReadsRecordsKeepingHeaderAndEndMark) {
  test::TempDir dir;
  const std::string path = dir.file("ACTY.DB");
  ASSERT_TRUE(DbfTable::create(path, acty_fields()).ok());
  {
    auto t = open_ok(path, OpenMode::Shared);
    ASSERT_TRUE(t);
    for (int i = 1; i <= 3; ++i) {
      // append returns the new 1-based record number and keeps that record locked by this handle.
      auto n = t->append(record(*t, {{"USERNAME", encode_c({"", C, 64}, "PERSON " + std::to_string(i))}}));
      ASSERT_TRUE(n.ok()) << n.error().message;
      EXPECT_EQ(*n, static_cast<std::uint32_t>(i));
      EXPECT_TRUE(t->is_record_locked(*n)) << "the new record stays locked";
    }
    // Record 2 is ours to change while locked, refused once unlocked.
    std::string rec;
    ASSERT_TRUE(t->read_record(2, rec).ok());
    // Setting '*' in byte 0 marks the record deleted. The write is allowed because the record is
    // still locked from append.
    rec[0] = '*';
    EXPECT_TRUE(t->write_record(2, rec).ok());
    t->unlock_all();
    // Once unlock_all has run, the same write is refused with Locked.
    auto refused = t->write_record(2, rec);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ErrorCode::Locked);
    // Reading past the last record is NotFound.
    EXPECT_EQ(t->read_record(4, rec).error().code, ErrorCode::NotFound);
  }
  const std::string bytes = slurp(path);
  // rl is the deletion flag plus the six ACTY field widths, and hl is the header for six fields.
  const std::size_t hl = 32 + 32 * 6 + 1, rl = 1 + 64 + 3 + 8 + 5 + 50 + 40;
  ASSERT_EQ(bytes.size(), hl + 3 * rl + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(bytes[4], 3) << "record count in the header";
  // Records are 1-based, so record 2 starts at hl + rl.
  EXPECT_EQ(bytes[hl + rl], '*');

  auto t = open_ok(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cached_count(), 3u);
  std::string rec;
  ASSERT_TRUE(t->read_record(3, rec).ok());
  EXPECT_EQ(field(*t, rec, "USERNAME").substr(0, 9), "PERSON 3 ");
  EXPECT_EQ(field(*t, rec, "ACTYDATE"), "        ");
}

// The test puts 2 full records and 3 stray bytes after the header while the header claims 1. The
// table counts the 2 whole records from the file size, and the next append lands at record 3 and
// updates the header count.
TEST(DbfTable, CountsRecordsFromTheFileSize) {
  // Another writer may leave the header count behind, a partial record or no end mark.
  test::TempDir dir;
  const std::string path = dir.file("ERRS.DB");
  ASSERT_TRUE(DbfTable::create(path, errs_fields()).ok());
  {
    auto t = open_ok(path);
    ASSERT_TRUE(t);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(t->append(t->blank_record()).ok());
  }
  std::string bytes = slurp(path);
  bytes[4] = 1;        // header count behind
  // The 0x1A byte becomes a space and two more spaces follow, leaving three bytes after record 2,
  // which is less than a whole record.
  bytes.back() = ' ';  // end mark replaced by half a record
  bytes += "  ";
  spit(path, bytes);
  auto t = open_ok(path, OpenMode::Shared);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->cached_count(), 2u);
  auto n = t->append(t->blank_record());
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 3u) << "the partial record is overwritten";
  EXPECT_EQ(slurp(path)[4], 3);
}

TEST(DbfTable, BadFilesGiveClearErrorsAndAreNotTouched) {
  test::TempDir dir;
  const std::string good_path = dir.file("GOOD.DB");
  ASSERT_TRUE(DbfTable::create(good_path, {{"NAME", C, 10}, {"AGE", N, 3}}).ok());
  {
    auto t = open_ok(good_path);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(t && t->append(t->blank_record()).ok());
  }
  // 97 = 32 + 2 × 32 + 1, and 14 = 1 + 10 + 3.
  const std::string good = slurp(good_path);  // header 97 bytes, 3 records of 14 bytes
  // Overwrites consecutive bytes of a copy of the good file, starting at off.
  auto patch = [&](std::size_t off, std::initializer_list<unsigned char> bytes) {
    std::string b = good;
    for (unsigned char c : bytes) b[off++] = static_cast<char>(c);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Offsets used: 4 is the record count, 8 and 10 are the header and record lengths, 32 starts the
  // first descriptor (type at +11, width at +16) and 64 starts the second. Cutting at 97 + 2 × 14
  // + 7 leaves two records and half of the third.
  const std::vector<Case> cases = {
      {"empty file", "", "too short"},
      {"cut inside the header", good.substr(0, 20), "too short"},
      {"cut inside the descriptors", good.substr(0, 70), "before the header length"},
      {"cut inside the last record", good.substr(0, 97 + 2 * 14 + 7),
       "header says 3 records, but the file holds only 2"},
      {"foreign version byte", patch(0, {0x30}), "version byte 0x30"},
      {"header length one descriptor too long", patch(8, {97 + 32}), "header length 129 disagrees with 2 field"},
      {"header length cutting a descriptor", patch(8, {97 - 32}), "header length 65 cuts into a field descriptor"},
      {"header length below one descriptor", patch(8, {40}), "header length 40"},
      {"record length disagreeing", patch(10, {15}), "record length 15 in the header, but the fields give 14"},
      {"count beyond the file", patch(4, {9}), "header says 9 records, but the file holds only 3"},
      {"memo field", patch(32 + 11, {'M'}), "not one of C N L D"},
      {"zero width", patch(32 + 16, {0, 0}), "width 0"},
      {"decimals wider than the number", patch(64 + 17, {3}), "3 decimals in a width of 3"},
      {"nameless field", patch(32, {0}), "has no name"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("BAD.DB");
    spit(path, c.bytes);
    auto t = DbfTable::open(path, OpenMode::Shared);
    ASSERT_FALSE(t.ok()) << c.what;
    EXPECT_EQ(t.error().code, ErrorCode::Corrupt) << c.what;
    EXPECT_NE(t.error().message.find(c.message), std::string::npos) << c.what << ": " << t.error().message;
    // A rejected open must leave the bytes of the file unchanged.
    EXPECT_EQ(slurp(path), c.bytes) << c.what << ": the file was changed";
  }
  // Tolerated: a 0x0D 0x00 terminator, or none at all.
  {
    // The terminator is followed by a NUL, and the header length is raised to 98 to match. The
    // records behind it are still found.
    std::string b = good.substr(0, 96) + std::string("\x0D\x00", 2) + good.substr(97);
    b[8] = 98;
    spit(dir.file("TWO.DB"), b);
    auto t = open_ok(dir.file("TWO.DB"), OpenMode::Shared);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->header_len(), 98u);
    EXPECT_EQ(t->cached_count(), 3u);
  }
  {
    // The terminator is dropped and the header length set to 96. Both descriptors are still read.
    std::string b = good.substr(0, 96) + good.substr(97);
    b[8] = 96;
    spit(dir.file("NONE.DB"), b);
    auto t = open_ok(dir.file("NONE.DB"), OpenMode::Shared);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->fields().size(), 2u);
  }
}

// Shared opens coexist, and an exclusive open excludes any other open in both directions, failing
// with InUse.
TEST(DbfTable, SharedAndExclusiveOpensExcludeEachOther) {
  test::TempDir dir;
  const std::string path = dir.file("USER.DB");
  ASSERT_TRUE(DbfTable::create(path, user_fields()).ok());
  {
    auto a = open_ok(path, OpenMode::Shared);
    auto b = open_ok(path, OpenMode::Shared);
    auto x = DbfTable::open(path, OpenMode::Exclusive);
    ASSERT_FALSE(x.ok());
    EXPECT_EQ(x.error().code, ErrorCode::InUse);
  }
  auto x = open_ok(path, OpenMode::Exclusive);
  auto s = DbfTable::open(path, OpenMode::Shared);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code, ErrorCode::InUse);
}

TEST(DbfTable, RecordAndFileLocksExcludeEachOther) {
  test::TempDir dir;
  const std::string path = dir.file("USER.DB");
  ASSERT_TRUE(DbfTable::create(path, user_fields()).ok());
  auto a = open_ok(path, OpenMode::Shared);
  auto b = open_ok(path, OpenMode::Shared);
  ASSERT_TRUE(a && b);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(a->append(a->blank_record()).ok());
  a->unlock_all();

  ASSERT_TRUE(a->lock_record(2));
  EXPECT_FALSE(b->lock_record(2));
  EXPECT_TRUE(b->lock_record(3));
  // A record lock held by a blocks b's file lock, even after b releases its own record locks.
  EXPECT_FALSE(b->lock_file()) << "a record lock keeps the file lock out";
  b->unlock_all();
  EXPECT_FALSE(b->lock_file());
  a->unlock_all();
  ASSERT_TRUE(b->lock_file());
  EXPECT_FALSE(a->lock_record(1));
  // Appending needs room past the last record, which b's file lock also covers.
  auto appended = a->append(a->blank_record());
  ASSERT_FALSE(appended.ok()) << "the file lock covers the new record too";
  EXPECT_EQ(appended.error().code, ErrorCode::Locked);
  std::string rec = b->blank_record();
  EXPECT_TRUE(b->write_record(1, rec).ok()) << "the file lock allows every write";
  b->unlock_all();
  EXPECT_TRUE(a->lock_record(1));
}

TEST(DbfTable, PackKeepsLiveRecordsAndZapEmpties) {
  test::TempDir dir;
  const std::string path = dir.file("ACTY.DB");
  ASSERT_TRUE(DbfTable::create(path, acty_fields()).ok());
  auto t = open_ok(path);
  ASSERT_TRUE(t);
  // Records 2 and 4 are marked deleted and 1, 3 and 5 stay live.
  for (int i = 1; i <= 5; ++i) {
    std::string rec = record(*t, {{"ACTYNAME", encode_c({"", C, 50}, "E" + std::to_string(i))}});
    if (i % 2 == 0) rec[0] = '*';
    ASSERT_TRUE(t->append(rec).ok());
  }
  std::vector<std::uint32_t> seen;
  // The keep predicate receives each record number and its bytes. The second callback is called
  // once per original record, in order.
  ASSERT_TRUE(t->pack([](std::uint32_t, std::string_view rec) { return rec[0] != '*'; },
                      [&](std::uint32_t n) { seen.push_back(n); })
                  .ok());
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(t->cached_count(), 3u);
  std::string rec;
  // The survivors are renumbered, so E1, E3 and E5 become records 1 to 3.
  ASSERT_TRUE(t->read_record(2, rec).ok());
  EXPECT_EQ(field(*t, rec, "ACTYNAME").substr(0, 3), "E3 ");
  // ACTY.DB is the only file left, so no temporary file from the pack remains.
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "ACTY.DB") << "no temporary left";
  // Still held exclusively after the swap.
  EXPECT_EQ(DbfTable::open(path, OpenMode::Shared).error().code, ErrorCode::InUse);

  ASSERT_TRUE(t->zap().ok());
  EXPECT_EQ(*t->record_count(), 0u);
  t.reset();
  const std::string bytes = slurp(path);
  // An empty table is the header for six fields plus the 0x1A end mark.
  EXPECT_EQ(bytes.size(), 32u + 32 * 6 + 2);
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(bytes[4], 0);
}

// --- other xBase tools ---------------------------------------------------------------

std::string python() {
  // Returns the first interpreter that can import both libraries, or an empty string so the
  // interop tests skip.
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    const std::string cmd = std::string(p) + " -c 'import dbf, dbfread' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return p;
  }
  return {};
}

// Runs the script from inside dir, sends stdout and stderr to out.txt, expects exit code 0 and
// returns the captured output.
std::string run_python(const std::string& py, const test::TempDir& dir, const std::string& script) {
  spit(dir.file("script.py"), script);
  const std::string cmd = "cd '" + dir.str() + "' && " + py + " script.py > out.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string out = slurp(dir.file("out.txt"));
  EXPECT_EQ(rc, 0) << out;
  return out;
}

TEST(DbfInterop, OurTablesOpenInPythonDbfAndDbfread) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "python3 with dbf and dbfread is not installed";
  test::TempDir dir;
  const std::string path = dir.file("USER.DB");
  ASSERT_TRUE(DbfTable::create(path, user_fields()).ok());
  {
    auto t = open_ok(path);
    ASSERT_TRUE(t);
    // One live record sets a field of each type. The second record is marked deleted.
    ASSERT_TRUE(t->append(record(*t, {{"USERNAME", encode_c({"", C, 64}, "ADA LOVELACE")},
                                      {"USERADMN", encode_l(true)},
                                      {"USERLOGS", *encode_n({"", N, 6}, 42)},
                                      {"USERDATE", encode_d(util::Date::from_ymd(2024, 2, 29))}}))
                    .ok());
    std::string deleted = record(*t, {{"USERNAME", encode_c({"", C, 64}, "GONE")}});
    deleted[0] = '*';
    ASSERT_TRUE(t->append(deleted).ok());
  }
  const std::string out = run_python(py, dir, R"(
import dbf, dbfread
t = dbfread.DBF('USER.DB', ignorecase=True)
for r in t:
    print('dbfread', r['USERNAME'], r['USERADMN'], r['USERLOGS'], r['USERDATE'], r['DATELEFT'], len(r))
import shutil
shutil.copy('USER.DB', 'COPY.dbf')
t = dbf.Table('COPY.dbf')
t.open(dbf.READ_ONLY)
print('dbf', len(t), t[0].username.strip(), t[0].userlogs, t[0].userdate, dbf.is_deleted(t[1]))
t.close()
)");
  // dbfread reads the logical, the number and the date, gives None for the blank date, and sees
  // all 36 fields.
  EXPECT_NE(out.find("dbfread ADA LOVELACE True 42 2024-02-29 None 36"), std::string::npos) << out;
  EXPECT_EQ(out.find("GONE"), std::string::npos) << "deleted records are skipped: " << out;
  // dbf counts both records and reports the second one as deleted.
  EXPECT_NE(out.find("dbf 2 ADA LOVELACE 42 2024-02-29 True"), std::string::npos) << out;
}

TEST(DbfInterop, TablesWrittenByPythonDbfOpenInOurs) {
  const std::string py = python();
  if (py.empty()) GTEST_SKIP() << "python3 with dbf and dbfread is not installed";
  test::TempDir dir;
  // The table is written as db3, with a 254-wide character field, a blank date and one deleted
  // record.
  run_python(py, dir, R"(
import dbf, datetime
t = dbf.Table('PY.DBF', 'NAME C(20); AMOUNT N(8,2); OK L; WHEN D; NOTE C(254)', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('ALICE', 12.5, True, datetime.date(2024, 2, 29), 'x' * 254))
t.append(('BOB', -3.25, False, None, ''))
dbf.delete(t[1])
t.close()
)");
  auto t = open_ok(dir.file("PY.DBF"), OpenMode::Shared);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->fields().size(), 5u);
  EXPECT_EQ(t->fields()[4].def.width, 254);
  ASSERT_EQ(t->cached_count(), 2u);
  std::string rec;
  ASSERT_TRUE(t->read_record(1, rec).ok());
  EXPECT_EQ(field(*t, rec, "NAME"), encode_c({"", C, 20}, "ALICE"));
  EXPECT_DOUBLE_EQ(decode_n(field(*t, rec, "AMOUNT")), 12.5);
  EXPECT_TRUE(decode_l(field(*t, rec, "OK")));
  EXPECT_EQ(decode_d(field(*t, rec, "WHEN")), util::Date::from_ymd(2024, 2, 29));
  EXPECT_EQ(field(*t, rec, "NOTE"), std::string(254, 'x'));
  ASSERT_TRUE(t->read_record(2, rec).ok());
  // read_record returns deleted records too, with '*' still in byte 0.
  EXPECT_EQ(rec[0], '*');
  EXPECT_DOUBLE_EQ(decode_n(field(*t, rec, "AMOUNT")), -3.25);
  EXPECT_FALSE(decode_l(field(*t, rec, "OK")));
  // A date written as None arrives as a blank field and decodes as empty.
  EXPECT_TRUE(decode_d(field(*t, rec, "WHEN")).empty());
}

}  // namespace
}  // namespace tavlex::store
