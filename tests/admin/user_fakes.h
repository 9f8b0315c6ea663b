// Scripted screens for user management and the import, over a test board.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "admin/import.h"
#include "admin/users.h"
#include "store/session.h"
#include "store/tables.h"
#include "support/board.h"
#include "util/text.h"

namespace tavlex::admin::testing {

class FakeUserPorts final : public UserPorts {
 public:
  // Runs inside the list dialog, as the administrator's button presses.
  std::function<void(UserAdmin&)> in_list;
  std::deque<std::optional<UserValues>> edits;  // answers of "A_USER2" (empty: cancel)
  std::vector<UserValues> shown;                // what "A_USER2" was opened with
  int lists = 0, prints = 0;
  std::vector<std::string> helps;

  void user_list(UserAdmin& admin) override {
    ++lists;
    if (in_list) in_list(admin);
  }
  std::optional<UserValues> user_edit(const UserValues& v, bool) override {
    shown.push_back(v);
    if (edits.empty()) return std::nullopt;
    auto a = edits.front();
    edits.pop_front();
    return a;
  }
  void print_users() override { ++prints; }
  void help(const std::string& topic) override { helps.push_back(topic); }
};

class FakeImportPorts final : public ImportPorts {
 public:
  std::function<std::optional<ImportForm>(const ImportForm&, UserImport&)> form;  // none: cancel
  std::optional<std::string> next_file;
  std::function<void(UserImport&)> in_progress;
  int progress_shown = 0;

  std::optional<ImportForm> import_form(const ImportForm& f, UserImport& imp) override {
    return form ? form(f, imp) : std::nullopt;
  }
  std::optional<std::string> choose_file() override { return next_file; }
  void import_progress(UserImport& imp) override {
    ++progress_shown;
    if (in_progress) in_progress(imp);
  }
  void help(const std::string&) override {}
};

// The live people of USER.DB in name order, names trimmed.
inline std::vector<std::string> people(test::Board& b) {
  store::Session s;
  s.set_deleted(true);
  std::vector<std::string> out;
  if (!s.use(b.path(store::kUserFile), "U")) return {"cannot open"};
  (void)s.ord_list_add(b.path(store::kUserN1File));
  s.set_order(1);
  for (s.go_top(); !s.eof(); s.skip(1)) out.push_back(util::trim(s.get_c("USERNAME")));
  return out;
}

inline std::uint32_t record_count(test::Board& b) {
  store::Session s;
  if (!s.use(b.path(store::kUserFile), "U")) return 0;
  return s.lastrec();
}

}  // namespace tavlex::admin::testing
