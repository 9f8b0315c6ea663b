/*
 * Tests how a workstation finds its data directory. configured_data_path reads DataPath from the
 * person's ini file, then from each system-wide file in order. find_data_dir uses a configured
 * path without asking; otherwise it asks the first-run dialog again and again until a choice can
 * be used, makes that folder and keeps it in the person's file through keep_data_path.
 * default_places builds those file locations from environment variables. Each fixture test works
 * in its own temporary directory, with fakes for the dialog and the message boxes.
 */
#include "identity/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "support/board.h"
#include "support/tempdir.h"

namespace tavlex::identity {
namespace {

namespace fs = std::filesystem;

// Makes the parent directories first, so a case can put an ini file where no directory exists yet;
// binary mode keeps "\r\n" endings exactly as given.
void spit(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  // Only the first set of a name saves its old value, so setting the same variable twice in one
  // test still restores the value from before the test; a null value unsets the variable.
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Puts back each touched variable, or unsets it when it had no value before the first set.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_)
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The first-run dialog: answers from a queue, none (cancel) when it runs out.
struct FakeFirstRun final : FirstRunPort {
  std::vector<DataDirChoice> answers;
  std::vector<std::string> offered;
  // Records every offer, so a test can count how often the dialog was shown; answers are used
  // first in, first out.
  std::optional<DataDirChoice> ask_data_dir(const std::string& personal_dir) override {
    offered.push_back(personal_dir);
    if (answers.empty()) return std::nullopt;
    DataDirChoice c = answers.front();
    answers.erase(answers.begin());
    return c;
  }
};

struct BoardDataDir : ::testing::Test {
  test::TempDir dir;
  // The person's file, two system-wide files searched in order, and the personal data folder, all
  // inside the temporary directory.
  DataDirPlaces places{dir.file("home/KESTRIN.INI"),
                       {dir.file("etc1/KESTRIN.INI"), dir.file("etc2/KESTRIN.INI")},
                       dir.file("share/tavlex/data")};
  FakeFirstRun first_run;
  test::FakeMessageBoxes boxes;
};

TEST_F(BoardDataDir, ThePersonsDataPathComesFirstThenTheSystemWideFilesInOrder) {
  struct Case {
    const char* name;
    std::string person, etc1, etc2;  // file texts; "-" for no file
    std::string expected;
  };
  const std::string none = "-";
  // The first case shows that spaces around the value are trimmed. In "blank person key" the
  // person's DataPath holds only spaces, so the lookup moves on to the first system file, whose
  // lower-case section and key still match. In "first file names none" that file has DataPath only
  // in another section, so the second file supplies the path.
  for (const Case& c : {
           Case{"person", "[TAVLEX]\nDataPath= /srv/mine \n", "[TAVLEX]\nDataPath=/srv/office\n", none, "/srv/mine"},
           Case{"blank person key", "[TAVLEX]\nDataPath=  \nUserName=ANNA\n", "[tavlex]\ndatapath=/srv/office\n", none,
                "/srv/office"},
           Case{"first system file", none, "[TAVLEX]\nDataPath=/srv/one\n", "[TAVLEX]\nDataPath=/srv/two\n",
                "/srv/one"},
           Case{"first file names none", none, "[Other]\nDataPath=/wrong\n", "[TAVLEX]\nDataPath=/srv/two\n",
                "/srv/two"},
           Case{"nothing anywhere", none, none, "; empty\n", ""},
       }) {
    SCOPED_TRACE(c.name);
    // Removes all three files on each pass, so no file from an earlier case is read.
    for (const std::string& f : {places.ini_path, places.system_ini_paths[0], places.system_ini_paths[1]})
      fs::remove(f);
    if (c.person != none) spit(places.ini_path, c.person);
    if (c.etc1 != none) spit(places.system_ini_paths[0], c.etc1);
    if (c.etc2 != none) spit(places.system_ini_paths[1], c.etc2);
    EXPECT_EQ(configured_data_path(places), c.expected);
  }
}

TEST_F(BoardDataDir, ConfiguredDirectoryNeedsNoDialogAndWritesNothing) {
  spit(places.system_ini_paths[1], "[TAVLEX]\nDataPath=/srv/office\n");
  auto found = find_data_dir(places, first_run, boxes);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, "/srv/office");
  EXPECT_TRUE(first_run.offered.empty());
  // Only a path chosen in the dialog is written to the person's file.
  EXPECT_FALSE(fs::exists(places.ini_path)) << "the system-wide default is read afresh at every start";
}

TEST_F(BoardDataDir, FirstRunChoiceIsMadeAndKeptAsThePersonsDataPath) {
  struct Case {
    DataDirChoice::Kind kind;
    std::string path;
    std::string made;
  };
  fs::create_directories(dir.file("server/office"));
  fs::create_directories(dir.file("server/place"));
  // The Existing answer ends in a slash and comes back without it; the New folder does not exist
  // before the call and is made by it.
  for (const Case& c :
       {Case{DataDirChoice::Kind::Existing, dir.file("server/office/"), dir.file("server/office")},
        Case{DataDirChoice::Kind::New, dir.file("server/place/Tavlex"), dir.file("server/place/Tavlex")},
        Case{DataDirChoice::Kind::Personal, places.personal_dir, places.personal_dir}}) {
    SCOPED_TRACE(c.path);
    // Removing the person's file makes the next call find no kept choice and show the dialog
    // again.
    fs::remove_all(dir.file("home"));
    first_run.answers = {{c.kind, c.path}};
    auto found = find_data_dir(places, first_run, boxes);
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(*found, c.made);
    EXPECT_TRUE(fs::is_directory(c.made));
    EXPECT_EQ(test::read_file(places.ini_path), "[TAVLEX]\nDataPath=" + c.made + "\n");
    EXPECT_EQ(configured_data_path(places), c.made) << "the next start asks no more";
  }
  // Three rounds, each showing the dialog exactly once with the personal folder on offer.
  EXPECT_EQ(first_run.offered, std::vector<std::string>(3, places.personal_dir));
  EXPECT_TRUE(boxes.shown.empty());
}

// Only the DataPath value is filled in; the comment, the other section and the CRLF line endings
// stay as they were.
TEST_F(BoardDataDir, KeepingTheChoiceLeavesTheRestOfTheFileAlone) {
  spit(places.ini_path, "; mine\r\n[Other]\r\nA=1\r\n[TAVLEX]\r\nUserName=ANNA\r\nDataPath=\r\n");
  ASSERT_TRUE(keep_data_path(places.ini_path, "/srv/office").ok());
  EXPECT_EQ(test::read_file(places.ini_path),
            "; mine\r\n[Other]\r\nA=1\r\n[TAVLEX]\r\nUserName=ANNA\r\nDataPath=/srv/office\r\n");
}

TEST_F(BoardDataDir, AChoiceThatCannotBeUsedIsExplainedAndAskedAgain) {
  spit(dir.file("a-file"), "x");
  // Four answers are refused in turn: a missing folder, a new folder under a missing parent (the
  // message names the parent), a new folder under a plain file, and a blank path. The fifth answer
  // is accepted, so exactly four boxes are expected.
  first_run.answers = {{DataDirChoice::Kind::Existing, dir.file("no-such-folder")},
                       {DataDirChoice::Kind::New, dir.file("no-such-place/Tavlex")},
                       {DataDirChoice::Kind::New, dir.file("a-file/Tavlex")},
                       {DataDirChoice::Kind::Existing, "   "},
                       {DataDirChoice::Kind::Existing, dir.str()}};
  auto found = find_data_dir(places, first_run, boxes);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, dir.str());
  ASSERT_EQ(boxes.shown.size(), 4u);
  EXPECT_EQ(boxes.shown[0].text, "There is no folder " + dir.file("no-such-folder") + ".");
  EXPECT_EQ(boxes.shown[1].text, "There is no folder " + dir.file("no-such-place") + ".");
  EXPECT_EQ(boxes.shown[3].text, "Please name a folder.");
  EXPECT_FALSE(fs::exists(dir.file("no-such-place"))) << "nothing is made for a choice that cannot be used";
}

TEST_F(BoardDataDir, CancellingTheDialogEndsWithoutADirectory) {
  // With an empty answer queue the very first dialog counts as cancelled.
  auto found = find_data_dir(places, first_run, boxes);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().code, ErrorCode::Cancelled);
  EXPECT_FALSE(fs::exists(places.ini_path));
}

TEST_F(BoardDataDir, AChoiceThatCannotBeKeptHoldsForThisRun) {
  // A plain file stands where the person's ini directory belongs, so the choice cannot be written;
  // the directory is still returned, and an info box reports it.
  spit(dir.file("home"), "a file where the directory should be");
  first_run.answers = {{DataDirChoice::Kind::Existing, dir.str()}};
  auto found = find_data_dir(places, first_run, boxes);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, dir.str());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "info");
  EXPECT_NE(boxes.shown[0].text.find("could not be kept"), std::string::npos);
}

TEST(BoardDataDirPlaces, FollowTheEnvironment) {
  ScopedEnv env;
  env.set("TAVLEX_WINDIR", "/w");
  env.set("HOME", "/h");
  env.set("XDG_CONFIG_DIRS", nullptr);
  env.set("XDG_DATA_HOME", nullptr);
  DataDirPlaces p = default_places();
  EXPECT_EQ(p.ini_path, "/w/KESTRIN.INI");
  EXPECT_EQ(p.system_ini_paths, std::vector<std::string>{"/etc/xdg/KESTRIN.INI"});
  EXPECT_EQ(p.personal_dir, "/h/.local/share/tavlex/data");

  // Relative and empty entries are dropped, and a trailing slash gives no doubled separator.
  env.set("XDG_CONFIG_DIRS", "/etc/office/:relative/dir::/etc/xdg");
  env.set("XDG_DATA_HOME", "/data");
  p = default_places();
  EXPECT_EQ(p.system_ini_paths, (std::vector<std::string>{"/etc/office/KESTRIN.INI", "/etc/xdg/KESTRIN.INI"}));
  EXPECT_EQ(p.personal_dir, "/data/tavlex/data");
}

}  // namespace
}  // namespace tavlex::identity
