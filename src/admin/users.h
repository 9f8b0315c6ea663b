// Managing the people on the board: the list of USER.DB ("A_USER"), adding
// and changing a person ("A_USER2"), deleting and printing. Every procedure
// refuses a person without administrator rights (MUSERADMN).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/env.h"
#include "util/ports.h"
#include "util/result.h"

namespace tavlex::admin {

// The refusal of a person without administrator rights.
inline constexpr const char* kNoRights = "Administrator rights are required!";

// "Yes" for true, "No " (three characters) for false.
std::string USER_ADMN(bool admin);
std::string USER_ALTA(bool alta);

// One row of the user list, as its columns show it.
struct UserRow {
  std::uint32_t recno = 0;
  std::string name;       // USERNAME as stored
  std::string admin;      // USER_ADMN
  std::string alta;       // USER_ALTA
  std::string last_date;  // USERDATE in the current date format
  std::string last_time;  // TWELVE of USERTIME
  std::string total;      // USERLOGS, right-aligned, width 6
};

// The rows of USER.DB (open in the current work area) in name order; the
// current record is left where it was.
std::vector<UserRow> user_rows(Env& env);

// The values of "A_USER2".
struct UserValues {
  std::string name;
  std::string code;
  bool admin = false;
  bool alta = false;
};

class UserAdmin;

// The screens of user management.
class UserPorts {
 public:
  virtual ~UserPorts() = default;
  // "A_USER": shows the list until it is closed; its buttons call back into
  // `admin` (USER_EDIT, USER_DELE, USER_PRIN, help).
  virtual void user_list(UserAdmin& admin) = 0;
  // "A_USER2": the values when accepted, none when cancelled.
  virtual std::optional<UserValues> user_edit(const UserValues& values, bool add) = 0;
  // MAINPRINT with "USER" on the table of the current work area.
  virtual void print_users() = 0;
  virtual void help(const std::string& topic) = 0;
};

class UserAdmin {
 public:
  UserAdmin(Env& env, util::MessageBoxes& boxes, UserPorts& ports) : env_(env), boxes_(boxes), ports_(ports) {}

  // Opens USER.DB (telling what its check repaired in an information box),
  // shows the list, closes all tables. An error when refused (after its stop
  // box) or when USER.DB cannot be opened (silently).
  Status ADMN_USER();
  // Add (true) or change the current person. An error when refused, when the
  // name is taken ("Duplicate Entry!"), when the record is held elsewhere or
  // was deleted meanwhile (logged as "File Access Error: USER.DB") and when the
  // change could not be written (a stop box says so; nothing is logged as done
  // and the person stays as they were). Nothing when the dialog is cancelled.
  Status USER_EDIT(bool add);
  // Delete the current person after confirmation; errors as USER_EDIT's,
  // Cancelled when the person said no.
  Status USER_DELE();
  void USER_PRIN();  // the user report (the list of people) through the print command
  // The help button: the topic "User Log".
  void USER_HELP();

  // The list: its rows and the record it stands on.
  std::vector<UserRow> rows() { return user_rows(env_); }
  std::uint32_t current() const;
  void select(std::uint32_t recno);

 private:
  bool allowed();
  Status write_failed(const Status& s);

  Env& env_;
  util::MessageBoxes& boxes_;
  UserPorts& ports_;
};

// Whether `caller` may run the administration commands from a script: yes
// when the person's record has administrator rights, and on a board with no
// person at all (no live record in the table). Reads USER.DB itself, not its
// indexes (store::look_up_person), in the current work area, and closes it.
Status caller_may_administer(Env& env, const std::string& caller);

}  // namespace tavlex::admin
