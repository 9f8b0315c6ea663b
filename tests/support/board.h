// A fresh board in a temporary directory, with the fakes a core procedure needs.
#pragma once

#include <string>
#include <vector>

#include "support/test_env.h"

namespace tavlex::test {

// The test environment with the four tables made and a person signed on.
struct Board : TestEnv {
  // Creates the four tables with their index files (unless `create` is false).
  explicit Board(bool create = true);

  // Opens USER.DB shared in work area 1 with both orders, as the listing does.
  void open_users();
  // Appends a person with the new-record values and the given name and status;
  // leaves the record current and unlocked.
  void add_person(const std::string& name, const std::string& status = "I");
};

}  // namespace tavlex::test

namespace tavlex::test {

// Creates the four tables and their index files in `dir` as the database
// check does, then sets the system record's clock and, when given, its name.
void make_board_tables(const std::string& dir, const std::string& clock = "12", const std::string& name = "");

// One field of every record of a table, trimmed, in record order: a log's
// entries oldest first ("cannot open" when the table cannot be opened).
std::vector<std::string> each_record(const std::string& table, const char* field);

// Makes the tools sign on as `user` through a KESTRIN.INI in `windir`, with no
// network shell (sets TAVLEX_NETWORK and TAVLEX_WINDIR for child processes).
void sign_on_tools_as(const std::string& windir, const std::string& user);

}  // namespace tavlex::test
