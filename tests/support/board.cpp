/*
 * Sets up a test board on a workstation with a fake clock. Constructing a Board gives the
 * signed-on person a padded name and, by default, creates any missing tables. open_users must come
 * before add_person, because add_person appends to whichever table is current, which is the people
 * table that open_users opens in work area 1. The free helpers work on boards outside a Board: one
 * prepares a board's system record in a given directory, one reads one field of every record of a
 * table, and one writes the sign-on file and environment that the command-line tools read.
 */
#include "support/board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/dbcheck.h"
#include "store/people.h"
#include "store/tables.h"
#include "util/text.h"

namespace tavlex::test {

Board::Board(bool create) {
  // 11 characters plus 53 spaces make a 64-character name; the log readers in the tests trim it
  // back to "TEST PERSON".
  st.user.MUSERNAME = std::string("TEST PERSON") + std::string(53, ' ');
  if (create) {
    Status s = store::create_missing_tables(env);
    // EXPECT rather than ASSERT, so a failed creation is reported with its message and the test
    // still goes on.
    EXPECT_TRUE(s.ok()) << (s ? "" : s.error().message);
  }
}

void Board::open_users() {
  // Area 1 is selected first so the people table opens there and stays the current table for
  // add_person.
  db.select(1);
  ASSERT_TRUE(store::open_people(env).ok());
}

void Board::add_person(const std::string& name, const std::string& status) {
  ASSERT_TRUE(db.append_blank());
  ASSERT_TRUE(store::write_user_defaults(db).ok());
  ASSERT_TRUE(db.put_c("USERNAME", name).ok());
  ASSERT_TRUE(db.put_c("USERSTAT", status).ok());
  // Releases the new record, so other sessions and the tools run as separate processes can lock
  // it.
  db.unlock();
}

}  // namespace tavlex::test

namespace tavlex::test {

void make_board_tables(const std::string& dir, const std::string& clock, const std::string& name) {
  FakeWorkstation ws(dir);
  store::Session& db = ws.db;
  ASSERT_TRUE(store::create_missing_tables(ws.env).ok());
  // Opened exclusively, so the system record can be written without taking a record lock first.
  ASSERT_TRUE(db.use(ws.path(store::kSystFile), store::kSystAlias, store::OpenMode::Exclusive));
  db.go_top();
  ASSERT_TRUE(db.put_c("SYSTTIME", clock).ok());
  if (!name.empty()) {
    ASSERT_TRUE(db.put_c("SYSTNAME", name).ok());
  }
  // Closes every file, so a program started afterwards finds the tables complete and unheld.
  db.close_all();
}

std::vector<std::string> each_record(const std::string& table, const char* field) {
  store::Session s;
  // A one-element marker list, so a comparison against the expected entries fails visibly instead
  // of matching an empty log.
  if (!s.use(table, "PEEK")) return {"cannot open"};
  std::vector<std::string> out;
  for (s.go_top(); !s.eof(); s.skip(1)) out.push_back(util::trim(s.get_c(field)));
  return out;
}

void sign_on_tools_as(const std::string& windir, const std::string& user) {
  std::filesystem::create_directories(windir);
  // The file is rewritten on each call, so the latest user wins; the two setenv calls overwrite
  // earlier values and are inherited by every later child process.
  std::ofstream(windir + "/KESTRIN.INI") << "[TAVLEX]\nUserName=" << user << "\n";
  setenv("TAVLEX_NETWORK", "none", 1);
  setenv("TAVLEX_WINDIR", windir.c_str(), 1);
}

}  // namespace tavlex::test
