/*
 * Checks the initialisation-file reader and writer used by the identity code. ProfileFile::load
 * parses a file into sections and keys, and get looks values up. set changes one key in memory,
 * and save writes the whole text back, keeping every line it did not touch. kestrin_ini_path picks
 * the file's location from environment variables.
 */
#include "identity/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/tempdir.h"

namespace tavlex::identity {
namespace {

// Reads in binary so CRLF line ends reach the comparison exactly as saved.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Binary mode writes the test text byte for byte, so CRLF pairs are not altered.
void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ProfileFile, ReadsLikeWindows) {
  test::TempDir dir;
  // The [Other] section also has a UserName, so a wrong section lookup would return WRONG; the
  // indented, blank-padded, quoted value checks trimming and unquoting.
  spit(dir.file("K.INI"),
       "; workstation settings\n"
       "[Other]\nUserName=WRONG\n"
       "[tavlex]\n"
       "  username =  \"j smith\"  \n"
       ";DataPath=commented\n"
       "Empty=\n");
  auto f = ProfileFile::load(dir.file("K.INI"));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->get("TAVLEX", "UserName"), "j smith") << "section and key case-blind, trimmed, unquoted";
  EXPECT_EQ(f->get("TAVLEX", "DataPath"), "") << "a comment is not a key";
  EXPECT_EQ(f->get("TAVLEX", "Empty"), "");
  EXPECT_EQ(f->get("Missing", "UserName"), "");
  // A missing file is an error with NotFound, not an empty profile.
  EXPECT_EQ(ProfileFile::load(dir.file("NONE.INI")).error().code, ErrorCode::NotFound);
}

TEST(ProfileFile, WritingOneKeyKeepsEverythingElse) {
  test::TempDir dir;
  const std::string before =
      "; top comment\r\n"
      "[Fonts]\r\nSize = 12\r\n\r\n"
      "[TAVLEX]\r\nUserName=jsmith ; not a comment in a value\r\n; keep me\r\n\r\n"
      "[Last]\r\nX=1";
  spit(dir.file("K.INI"), before);
  auto f = ProfileFile::load(dir.file("K.INI"));
  ASSERT_TRUE(f.ok());
  // set reports whether anything changed; writing back the value just read is a no-op and leaves
  // the original line as it was.
  EXPECT_FALSE(f->set("TAVLEX", "UserName", f->get("TAVLEX", "UserName"))) << "same value: line untouched";
  // A new key in an existing section goes right after that section's last key line, ahead of the
  // "; keep me" comment and the blank line.
  EXPECT_TRUE(f->set("TAVLEX", "DataPath", ""));
  // An unknown section is appended at the end after a blank line, using the file's CRLF. The
  // unterminated "X=1" first gets its line end, and the last line written gets none.
  EXPECT_TRUE(f->set("New", "Key", "v"));
  ASSERT_TRUE(f->save().ok());
  EXPECT_EQ(slurp(dir.file("K.INI")),
            "; top comment\r\n"
            "[Fonts]\r\nSize = 12\r\n\r\n"
            "[TAVLEX]\r\nUserName=jsmith ; not a comment in a value\r\nDataPath=\r\n; keep me\r\n\r\n"
            "[Last]\r\nX=1\r\n\r\n[New]\r\nKey=v");

  EXPECT_TRUE(f->set("TAVLEX", "UserName", "OTHER"));
  EXPECT_EQ(f->get("TAVLEX", "UserName"), "OTHER");
}

// Precedence shown here: TAVLEX_WINDIR, then XDG_CONFIG_HOME (a trailing slash is not doubled),
// then HOME plus .config, and otherwise an empty path.
TEST(ProfileFile, LocationFollowsTheEnvironment) {
  const char* names[] = {"TAVLEX_WINDIR", "XDG_CONFIG_HOME", "HOME"};
  std::string saved[3];
  bool had[3];
  // Saves the three variables so the test can put the environment back afterwards.
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    saved[i] = v ? v : "";
  }
  ::setenv("TAVLEX_WINDIR", "/w", 1);
  ::setenv("XDG_CONFIG_HOME", "/x/", 1);
  ::setenv("HOME", "/h", 1);
  EXPECT_EQ(kestrin_ini_path(), "/w/KESTRIN.INI");
  ::unsetenv("TAVLEX_WINDIR");
  EXPECT_EQ(kestrin_ini_path(), "/x/KESTRIN.INI");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(kestrin_ini_path(), "/h/.config/KESTRIN.INI");
  ::unsetenv("HOME");
  EXPECT_EQ(kestrin_ini_path(), "");
  // By now all three are unset, so restoring only those that had values leaves the others absent,
  // as they were before.
  for (int i = 0; i < 3; ++i)
    if (had[i]) ::setenv(names[i], saved[i].c_str(), 1);
}

}  // namespace
}  // namespace tavlex::identity
