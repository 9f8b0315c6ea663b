// tavlexctl DATADIR users [add|change|delete NAME ...]: the list of people as
// the user management dialog shows it, and its add, change and delete buttons.
#include "admin/users.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "admin/people.h"
#include "admin_caller.h"
#include "commands.h"
#include "env.h"
#include "status_target.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

// The user dialog, answering with the values the options gave.
class ScriptedUserPorts final : public admin::UserPorts {
 public:
  std::function<void(admin::UserValues&)> edit;
  void user_list(admin::UserAdmin&) override {}
  // The options are given once: a name the dialog refuses is not typed again.
  std::optional<admin::UserValues> user_edit(const admin::UserValues& values, bool) override {
    if (answered) return std::nullopt;
    answered = true;
    admin::UserValues v = values;
    edit(v);
    return v;
  }
  bool answered = false;
  void print_users() override {}
  void help(const std::string&) override {}
};

// The command line is the confirmation; what a stop box would say comes back
// as the procedure's error and is printed once, by the verb.
class ConfirmedBoxes final : public util::MessageBoxes {
 public:
  void stop(const std::string&, const std::string&) override {}
  bool yes_no(const std::string&, const std::string&) override { return true; }
  void info(const std::string&, const std::string&) override {}
};

// The name column is as wide as the longest name, counted in characters, so
// that names with letters of more than one byte keep the columns after them
// in line.
void print_rows(const std::vector<admin::UserRow>& rows) {
  std::size_t width = 9;  // "User Name"
  for (const admin::UserRow& r : rows) width = std::max(width, util::char_count(util::printable(util::rtrim(r.name))));
  const auto name_cell = [width](const std::string& name) {
    return name + std::string(width - util::char_count(name), ' ');
  };
  std::printf("%s  %-5s  %-11s  %-8s  %-8s  %6s\n", name_cell("User Name").c_str(), "Admin", "Alt-for-All", "LastDate",
              "LastTime", "Total");
  for (const admin::UserRow& r : rows)
    std::printf("%s  %-5s  %-11s  %-8s  %-8s  %6s\n", name_cell(util::printable(util::rtrim(r.name))).c_str(),
                r.admin.c_str(), r.alta.c_str(), r.last_date.c_str(), r.last_time.c_str(), util::trim(r.total).c_str());
}

int run_users(const std::string& datadir, Args& args) {
  const std::optional<std::string> new_name = args.option("name"), code = args.option("code");
  const std::optional<std::string> admin_text = args.option("admin"), alter_text = args.option("alter");
  std::vector<std::string> words = args.positional();
  if (!args.finish("users")) return usage("users", "");
  const std::string action = words.empty() ? "" : words.front();
  if (!words.empty()) words.erase(words.begin());
  const std::string name = name_from_words(words);
  std::optional<bool> admin, alter;
  if (!on_off(admin_text, admin) || !on_off(alter_text, alter))
    return usage("users", "--admin and --alter take on or off");
  const bool options = new_name || code || admin || alter;
  if (action.empty()) {
    if (options) return usage("users", "options belong to add or change");
  } else if (action != "add" && action != "change" && action != "delete") {
    return usage("users", "unknown action '" + action + "': add, change or delete");
  } else if (name.empty()) {
    return usage("users", "name the person");
  } else if ((action == "delete" && options) || (action == "add" && new_name)) {
    return usage("users", action == "add" ? "add takes the name itself, not --name" : "delete takes no options");
  }

  bool made_first = false;
  auto caller = people_admin(datadir, action == "add", &made_first);
  if (!caller) return kFailure;
  Env& env = caller->env;
  // "add" of the caller on a board with no person: the caller has just been
  // made its first person; what the options say is a change of that record.
  const bool added_self = made_first && action == "add" && store::person_key(name) == store::person_key(caller->name);

  const Status opened = store::open_people(env);
  tell_repairs(env.st);
  if (!opened) return fail(opened.error().message);
  if (action.empty()) {
    const std::vector<admin::UserRow> rows = admin::user_rows(env);
    env.db.close_all();
    print_rows(rows);
    return kOk;
  }

  if ((action != "add" || added_self) && !env.db.seek(store::person_key(name))) {
    env.db.close_all();
    return fail("no person named '" + name + "'");
  }
  ScriptedUserPorts ports;
  ports.edit = [&](admin::UserValues& v) {
    if (action == "add") v.name = name;
    if (new_name) v.name = *new_name;
    if (code) v.code = *code;
    if (admin) v.admin = *admin;
    if (alter) v.alta = *alter;
  };
  ConfirmedBoxes boxes;
  admin::UserAdmin users(env, boxes, ports);
  if (added_self && !code && !admin && !alter) {
    env.db.close_all();
    std::printf("Added User %s\n", util::trim(store::person_key(name)).c_str());
    return conclude(env.st, kOk);
  }
  const Status s = action == "delete" ? users.USER_DELE() : users.USER_EDIT(action == "add" && !added_self);
  env.db.close_all();
  if (!s) return conclude(env.st, fail(s.error().message));
  const std::string shown = util::trim(store::person_key(action == "change" && new_name ? *new_name : name));
  std::printf("%s %s\n",
              action == "add"      ? "Added User"
              : action == "change" ? "Edited User"
                                   : "Deleted User",
              shown.c_str());
  return conclude(env.st, kOk);
}

const Registrar reg({"users",
                     "DATADIR users [add NAME [--code CODE] [--admin on|off] [--alter on|off]\n"
                     "        | change NAME [--name NEW] [--code CODE] [--admin on|off] [--alter on|off]\n"
                     "        | delete NAME]",
                     "Without an action, prints the people of USER.DB in name order with the columns\n"
                     "of the user management dialog: User Name, Admin, Alt-for-All, LastDate,\n"
                     "LastTime and Total (number of sign-ons). \"add\", \"change\" and \"delete\" do\n"
                     "what the dialog's buttons do: add a person (rights as the installation\n"
                     "proposes them unless given), change a person's name, code or rights, delete a\n"
                     "person; each logs \"Added User\", \"Edited User\" or \"Deleted User\" and prints\n"
                     "the same. A name already taken, a record held elsewhere or a write that fails\n"
                     "(a full disk) exits 1 with the reason and logs nothing as done. Needs the\n"
                     "caller's administrator rights, except on a board that has no person yet.",
                     &run_users});

}  // namespace
}  // namespace tavlex::ctl
