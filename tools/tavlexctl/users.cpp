// tavlexctl DATADIR users: the list of people as the user management dialog
// shows it.
#include "admin/users.h"

#include <algorithm>
#include <cstdio>

#include "admin/people.h"
#include "commands.h"
#include "identity/caller.h"
#include "util/text.h"

namespace tavlex::ctl {
namespace {

int run_users(const std::string& datadir, Args& args) {
  if (!args.positional().empty()) return usage("users", "takes no words");
  if (!args.finish("users")) return usage("users", "");
  auto caller = identity::Caller::identify(datadir);
  if (!caller) return fail(caller.error().message);
  Env& env = (*caller)->env;
  if (Status s = admin::caller_may_administer(env, (*caller)->name); !s) return fail(s.error().message);
  env.st.MUSERADMN = true;

  if (Status s = store::open_people(env); !s) return fail(s.error().message);
  const std::vector<admin::UserRow> rows = admin::user_rows(env);
  env.db.close_all();

  // The name column is as wide as the longest name, counted in characters,
  // so that names with letters of more than one byte keep the columns after
  // them in line.
  std::size_t width = 9;  // "User Name"
  for (const admin::UserRow& r : rows) width = std::max(width, util::char_count(util::rtrim(r.name)));
  const auto name_cell = [width](const std::string& name) {
    return name + std::string(width - util::char_count(name), ' ');
  };
  std::printf("%s  %-5s  %-11s  %-8s  %-8s  %6s\n", name_cell("User Name").c_str(), "Admin", "Alt-for-All", "LastDate",
              "LastTime", "Total");
  for (const admin::UserRow& r : rows)
    std::printf("%s  %-5s  %-11s  %-8s  %-8s  %6s\n", name_cell(util::rtrim(r.name)).c_str(), r.admin.c_str(),
                r.alta.c_str(), r.last_date.c_str(), r.last_time.c_str(), util::trim(r.total).c_str());
  return kOk;
}

const Registrar reg({"users", "DATADIR users",
                     "Prints the people of USER.DB in name order with the columns of the user\n"
                     "management dialog: User Name, Admin, Alt-for-All, LastDate, LastTime and Total\n"
                     "(number of sign-ons). Needs the caller's administrator rights, except on a\n"
                     "board that has no person yet.",
                     &run_users});

}  // namespace
}  // namespace tavlex::ctl
