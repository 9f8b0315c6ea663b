/*
 * Tests the name import at three levels: NameReader turning raw bytes into names, count_names and
 * import_names over a file in the fixture's directory, and UserImport's dialog path through
 * FakeImportPorts and FakeMessageBoxes. The Import fixture writes the bytes to a file, counts its
 * lines with count_names, then gives that count to import_names, which reports progress through a
 * callback. people() and record_count read the stored result back. Every fixture test starts with
 * MUSERADMN set and one person already stored.
 */
#include "admin/import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/people.h"
#include "user_fakes.h"

namespace tavlex::admin {
namespace {

using testing::FakeImportPorts;
using testing::people;

// The reader is drained first, because rejected() and text() describe the whole input; the
// out-parameters are filled only when they are given.
std::vector<std::string> memo_lines(const std::string& bytes, std::size_t* rejected = nullptr, bool* text = nullptr) {
  std::istringstream in(bytes);
  NameReader r(in);
  std::vector<std::string> out;
  while (auto m = r.next()) out.push_back(*m);
  if (rejected) *rejected = r.rejected();
  if (text) *text = r.text();
  return out;
}

TEST(NameReader, LineEndsAndTheMemoWidth) {
  // n47 and n48 sit just below and at the 48-character width; the 66-character name splits into 48
  // and 18, and 100 letters split into 48, 48 and 4.
  const std::string n47(47, 'A'), n48(48, 'B');
  const std::string words = "ALEXANDRA CATHERINE MARGARETHE VON UND ZU HOHENZOLLERN-SIGMARINGEN";  // 66
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"jones\r\nSMITH\r\n", {"jones", "SMITH"}},
      {"jones\nSMITH", {"jones", "SMITH"}},
      {"a\r\n\r\n  \t \nb\rc", {"a", "", "", "b", "c"}},
      {"\xEF\xBB\xBFMULLER\n", {"MULLER"}},
      {"  " + n47 + "  \r\n", {n47}},
      {n48 + "\n", {n48}},
      {words + "\n", {words.substr(0, 48), words.substr(48)}},
      {std::string(100, 'C'), {std::string(48, 'C'), std::string(48, 'C'), "CCCC"}},
      // Characters, not bytes: 48 two-byte letters stay one name.
      {[] {
         // 48 repeats of a two-byte sequence make 96 bytes but 48 characters, so the name must not
         // be split at byte 48.
         std::string s;
         for (int i = 0; i < 48; ++i) s += "\xC3\x9C";
         return s;
       }(),
       {[] {
         std::string s;
         for (int i = 0; i < 48; ++i) s += "\xC3\x9C";
         return s;
       }()}},
  };
  // The cases also show that a lone CR ends a line, that blank or whitespace-only lines become
  // empty names, and that surrounding spaces are trimmed.
  for (const Case& c : cases) EXPECT_EQ(memo_lines(c.bytes), c.lines) << c.bytes;
}

TEST(NameReader, WhatIsNotText) {
  std::size_t rejected = 0;
  bool text = true;
  // Lines in another encoding or with control characters are left out; the rest reads.
  EXPECT_EQ(memo_lines("ANNA\nM\xFCLLER\nBE\x01N\nBO\xC3\x9C\nCARL\n", &rejected, &text),
            (std::vector<std::string>{"ANNA", "BO\xC3\x9C", "CARL"}));
  // Of the five lines, two are rejected and three are kept; text stays true because readable lines
  // remain.
  EXPECT_EQ(rejected, 2u);
  EXPECT_TRUE(text);
  // A line one character longer than kLongestLine is rejected whole, not split into names.
  EXPECT_EQ(memo_lines("ANNA\n" + std::string(kLongestLine + 1, 'X') + "\nCARL\n", &rejected),
            (std::vector<std::string>{"ANNA", "CARL"}));
  EXPECT_EQ(rejected, 1u);
  // Not text at all: nothing.
  for (const std::string& bytes : {std::string("\xFF\xFE"
                                               "A\0N\0N\0A\0",
                                               10),
                                   std::string("\xFE\xFF\0A\0N", 6), std::string("ANNA\nBO\0B\n", 10),
                                   std::string("\x7F"
                                               "ELF\x02\x01\x01\0\0\0",
                                               10)}) {
    // For each of these inputs, including letters with a zero byte among them, the reader yields
    // no names and text() turns false.
    EXPECT_TRUE(memo_lines(bytes, nullptr, &text).empty());
    EXPECT_FALSE(text);
  }
}

class Import : public ::testing::Test {
 protected:
  void SetUp() override {
    b.st.user.MUSERADMN = true;
    b.open_users();
    b.add_person("ANNA");
    b.db.close_all();
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(b.dir.file(name), std::ios::binary) << bytes;
    return b.dir.file(name);
  }
  // count_names' error is returned before anything is imported; the meter lambda records values
  // only when a vector was passed.
  Result<ImportCount> import(const std::string& bytes, bool admin = false, bool alta = false,
                             std::vector<int>* meter = nullptr) {
    const std::string path = write("NAMES.TXT", bytes);
    auto n = count_names(path);
    if (!n) return n.error();
    return import_names(b.env, path, admin, alta, *n, [meter](int v) {
      if (meter) meter->push_back(v);
    });
  }
  test::Board b;
  test::FakeMessageBoxes boxes;
  FakeImportPorts ports;
  // imp is declared last, so b, boxes and ports are already built when it is initialized with
  // them.
  UserImport imp{b.env, boxes, ports};
};

TEST_F(Import, AddsEachNewNameOnceAndLeavesExistingPeopleAlone) {
  // Six lines: two new names are added; the second spelling of a name already in the file and the
  // name already stored are skipped; the two blank lines are counted in neither.
  auto c = import("jones\r\nSMITH\r\n\r\n   \r\nJones\r\nanna\r\n", true, true);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->added, 2u);
  EXPECT_EQ(c->skipped, 2u);
  EXPECT_EQ(people(b), (std::vector<std::string>{"ANNA", "JONES", "SMITH"}));
  b.open_users();
  ASSERT_TRUE(b.db.seek("ANNA"));
  // The person who was already stored keeps admin false, even though this import ran with admin
  // and alta set.
  EXPECT_FALSE(b.db.get_l("USERADMN"));  // whatever the check boxes say
  ASSERT_TRUE(b.db.seek("JONES"));
  EXPECT_TRUE(b.db.get_l("USERADMN"));
  EXPECT_TRUE(b.db.get_l("USERALTA"));
  // A new person gets a code of 20 spaces and the date 1980-01-01.
  EXPECT_EQ(b.db.get_c("USERCODE"), std::string(20, ' '));
  EXPECT_EQ(b.db.get_d("USERDATE"), util::Date::from_ymd(1980, 1, 1));
  b.db.close_all();
  EXPECT_FALSE(b.db.used());
  // A second run adds only what is new.
  c = import("jones\nSMITH\nBAKER\n");
  EXPECT_EQ(c->added, 1u);
  EXPECT_EQ(c->skipped, 2u);
}

// Names are upper-cased as Unicode text, so that the file's spellings meet
// the names typed in the dialogs; the count is of lines, not of line ends.
TEST_F(Import, UnicodeNamesAndTheLineCount) {
  // The first two lines are the same name once upper-cased as Unicode, so three lines give two
  // people.
  const std::string bytes = "zoë müller\r\nZOË MÜLLER\r\nøystein\r\n";
  auto n = count_names(write("U.TXT", bytes));
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 3u);
  auto c = import(bytes);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->added, 2u);
  EXPECT_EQ(c->lines, 3u);
  EXPECT_EQ(people(b), (std::vector<std::string>{"ANNA", "ZOË MÜLLER", "ØYSTEIN"}));
}

TEST_F(Import, NewPeopleAreDatedTheFirstOfJanuary1980WhateverTheYearAndTheDateFormat) {
  const struct {
    int year;
    util::DateFormat format;
    const char* name;
  } cases[] = {
      {2031, util::DateFormat::American, "A2031"},  // "01/01/80" read in 2031 would be 2080
      {2031, util::DateFormat::Ansi, "B2031"},      // "01/01/80" is no ANSI date at all
      {2079, util::DateFormat::German, "C2079"},
      {2026, util::DateFormat::British, "D2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case moves the clock to June 1 of its year and changes the date format before importing
    // one name.
    b.clock.set(util::Date::from_ymd(c.year, 6, 1), 9, 0);
    b.st.date_format = c.format;
    ASSERT_TRUE(import(std::string(c.name) + "\n").ok());
    b.open_users();
    ASSERT_TRUE(b.db.seek(store::person_key(c.name)));
    EXPECT_EQ(b.db.get_d("USERDATE"), util::Date::from_ymd(1980, 1, 1));
    b.db.close_all();
  }
}

TEST_F(Import, ADirectoryOrAPipeIsSaidAndNeverWaitedOn) {
  std::filesystem::create_directory(b.dir.file("ADIR"));
  // A FIFO with no writer would block an open for reading, so both functions must refuse it before
  // they open it.
  ASSERT_EQ(::mkfifo(b.dir.file("PIPE").c_str(), 0600), 0);
  for (const auto& [path, what] :
       {std::pair{b.dir.file("ADIR"), "is a directory"}, std::pair{b.dir.file("PIPE"), "is not a regular file"}}) {
    SCOPED_TRACE(path);
    EXPECT_NE(count_names(path).error().message.find(what), std::string::npos);
    EXPECT_NE(import_names(b.env, path, false, false, 0).error().message.find(what), std::string::npos);
    // The dialog's path: a stop box that says what the path is.
    boxes.shown.clear();
    // The form port returns this path as if the person had typed it; the dialog path must show one
    // stop box and never open progress.
    ports.form = [&, p = path](const ImportForm&, UserImport&) { return ImportForm{p, false, false}; };
    ASSERT_TRUE(imp.ADMN_UIMP().ok());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(what), std::string::npos) << boxes.shown[0].text;
  }
  EXPECT_EQ(ports.progress_shown, 0);
  EXPECT_EQ(people(b), std::vector<std::string>{"ANNA"});
}

TEST_F(Import, FreedRecordsAreReused) {
  b.open_users();
  ASSERT_TRUE(b.db.seek("ANNA"));
  // The record is locked, its name blanked and then deleted, which frees it.
  ASSERT_TRUE(b.db.rlock());
  ASSERT_TRUE(b.db.put_c("USERNAME", "").ok());
  ASSERT_TRUE(b.db.delete_record().ok());
  b.db.close_all();
  ASSERT_TRUE(import("ZOE\nYVES\n").ok());
  EXPECT_EQ(people(b), (std::vector<std::string>{"YVES", "ZOE"}));
  // Two names were added but there are only two records, so one of them went into the freed
  // record.
  EXPECT_EQ(testing::record_count(b), 2u);
}

TEST_F(Import, TheMeterFollowsTheLineNumber) {
  std::string bytes;
  for (int i = 1; i <= 200; ++i) bytes += "PERSON " + std::to_string(i) + "\r\n";
  std::vector<int> meter;
  ASSERT_TRUE(import(bytes, false, false, &meter).ok());
  ASSERT_EQ(meter.size(), 201u);  // 0 before opening USER.DB, then one a line
  EXPECT_EQ(meter[0], 0);
  EXPECT_EQ(meter[1], 0);  // the first line
  EXPECT_EQ(meter[2], 1);
  EXPECT_EQ(meter[3], 1);
  EXPECT_EQ(meter[200], 100);
}

TEST_F(Import, NotTextImportsNothing) {
  auto c =
      import(std::string("\xFF\xFE"
                         "B\0O\0B\0\r\0\n\0",
                         12));
  // Input that is not text fails with kNotText, and no person is added.
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().message, kNotText);
  EXPECT_EQ(people(b), std::vector<std::string>{"ANNA"});
}

TEST_F(Import, TheDialogsPathMissingFileAndCancelledBrowse) {
  const std::string names = write("LIST.TXT", "jones\nbaker\n");
  ImportCount counted;
  // This port stands for the progress dialog: it runs USER_IMPO2 itself, as the start button
  // would, and keeps the count.
  ports.in_progress = [&](UserImport& i) {
    EXPECT_EQ(i.lines(), 2u);
    EXPECT_TRUE(i.admin());
    counted = *i.USER_IMPO2({});
  };
  // Browse picks the file; the form is accepted with the rights switched.
  ports.next_file = names;
  // The form arrives with NAMES.TXT padded to 64 characters and is accepted with Browse's pick,
  // admin on and alta off.
  ports.form = [](const ImportForm& f, UserImport& i) -> std::optional<ImportForm> {
    EXPECT_EQ(f.file, util::padr("NAMES.TXT", 64));
    return ImportForm{i.USER_BROW(), true, false};
  };
  ASSERT_TRUE(imp.ADMN_UIMP().ok());
  EXPECT_EQ(counted.added, 2u);
  EXPECT_TRUE(boxes.shown.empty());

  // A cancelled file dialog leaves the name blank: not found.
  ports.next_file.reset();
  ASSERT_TRUE(imp.ADMN_UIMP().ok());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Import File Not Found!");
  EXPECT_EQ(boxes.shown[0].title, "Stop!");
  ports.form = [&](const ImportForm&, UserImport&) { return ImportForm{b.dir.file("GONE.TXT"), false, false}; };
  ASSERT_TRUE(imp.ADMN_UIMP().ok());
  // The missing file brings a second stop box; progress was shown only once, in the first run.
  EXPECT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(ports.progress_shown, 1);
}

TEST_F(Import, RefusedWithoutRights) {
  b.st.user.MUSERADMN = false;
  // Without MUSERADMN both entry points return Denied before any progress is shown.
  EXPECT_EQ(imp.ADMN_UIMP().error().code, ErrorCode::Denied);
  EXPECT_EQ(imp.USER_IMPO2({}).error().code, ErrorCode::Denied);
  EXPECT_EQ(ports.progress_shown, 0);
}

}  // namespace
}  // namespace tavlex::admin
