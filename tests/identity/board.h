// A data directory with USER.DB and its two index files, a workstation's
// state over it, and fakes for the ports that identification uses.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "identity/logon.h"
#include "store/tables.h"
#include "support/test_env.h"
#include "util/text.h"

namespace tavlex::identity::testing {

// Answers the log-on dialog with a scripted text (none: closed with Escape).
class FakeLogon final : public LogonPort {
 public:
  explicit FakeLogon(std::optional<std::string> answer = std::nullopt) : answer(std::move(answer)) {}
  std::optional<std::string> ask_user_name(const std::string& slot) override {
    ++asked;
    shown = slot;
    return answer;
  }
  bool cancelled() const override { return cancel; }
  bool remember() const override { return keep; }
  std::optional<std::string> answer;
  bool cancel = false;  // the dialog was left with Cancel
  bool keep = false;    // "Remember my name" was ticked
  int asked = 0;
  std::string shown;
};

// A clock that stands still and runs `on_sleep` once, at the first wait.
class HookClock final : public util::Clock {
 public:
  util::LocalTime now() override { return inner.now(); }
  std::int64_t monotonic_ms() override { return inner.monotonic_ms(); }
  void sleep_ms(std::int64_t ms) override {
    inner.sleep_ms(ms);
    if (on_sleep) {
      auto f = std::move(on_sleep);
      on_sleep = nullptr;
      f();
    }
  }
  util::FakeClock inner;
  std::function<void()> on_sleep;
};

struct Row {
  std::string name;  // trimmed
  bool deleted = false;
};

// The data directory and one workstation on it, whose clock can act at its first wait.
class Board : public test::TestEnvOf<HookClock> {
 public:
  Board() { create_user_table(); }

  void create_user_table() {
    ASSERT_TRUE(store::Session::create_table(st.data_file(store::kUserFile), store::user_fields()).ok());
    store::Session s;
    ASSERT_TRUE(s.use(st.data_file(store::kUserFile), store::kUserAlias, store::OpenMode::Exclusive));
    ASSERT_TRUE(s.index_on(store::kUserN1Key, st.data_file(store::kUserN1File)).ok());
    ASSERT_TRUE(s.index_on(store::kUserN2Key, st.data_file(store::kUserN2File)).ok());
    s.close_all();
  }

  // SYST.DB with the system record of a new installation (the lock that makes
  // the first person of a board is taken on it).
  void create_syst_table() {
    const std::string path = st.data_file(store::kSystFile);
    ASSERT_TRUE(store::Session::create_table(path, store::syst_fields()).ok());
    store::Session s;
    ASSERT_TRUE(s.use(path, store::kSystAlias, store::OpenMode::Exclusive));
    ASSERT_TRUE(s.append_blank());
    ASSERT_TRUE(store::write_syst_defaults(s).ok());
    s.close_all();
  }

  // Runs `fn` on the current record of USER.DB after seeking `name` (or on a
  // new appended record when `name` is empty), locked, with its own session.
  void edit(const std::string& name, const std::function<void(store::Session&)>& fn) {
    store::Session s;
    s.set_deleted(false);
    ASSERT_TRUE(s.use(st.data_file(store::kUserFile), store::kUserAlias));
    ASSERT_TRUE(s.ord_list_add(st.data_file(store::kUserN1File)).ok());
    ASSERT_TRUE(s.ord_list_add(st.data_file(store::kUserN2File)).ok());
    if (name.empty()) {
      ASSERT_TRUE(s.append_blank());
    } else {
      ASSERT_TRUE(s.seek(store::user_name_key(name))) << name;
      ASSERT_TRUE(s.rlock());
    }
    fn(s);
    s.close_all();
  }

  // A person as another program would have made the record.
  void add(const std::string& name, const std::function<void(store::Session&)>& more = {}) {
    edit("", [&](store::Session& s) {
      ASSERT_TRUE(store::write_user_defaults(s).ok());
      ASSERT_TRUE(s.put_c("USERNAME", util::upper(name)).ok());
      if (more) more(s);
    });
  }

  // Deletes a person as user management does: blank name, deleted mark.
  void free_record(const std::string& name) {
    edit(name, [](store::Session& s) {
      ASSERT_TRUE(s.put_c("USERNAME", "").ok());
      ASSERT_TRUE(s.delete_record().ok());
    });
  }

  // Every record in record-number order, deleted ones included.
  std::vector<Row> rows() {
    std::vector<Row> out;
    store::Session s;
    s.set_deleted(false);
    EXPECT_TRUE(s.use(st.data_file(store::kUserFile), store::kUserAlias));
    for (s.go_top(); !s.eof(); s.skip(1)) out.push_back({util::trim(s.get_c("USERNAME")), s.is_deleted()});
    s.close_all();
    return out;
  }

  // Reads one field of a person's record.
  template <class F>
  auto field(const std::string& name, F get) {
    store::Session s;
    EXPECT_TRUE(s.use(st.data_file(store::kUserFile), store::kUserAlias));
    EXPECT_TRUE(s.ord_list_add(st.data_file(store::kUserN1File)).ok());
    EXPECT_TRUE(s.seek(store::user_name_key(name))) << name;
    auto v = get(s);
    s.close_all();
    return v;
  }
};

}  // namespace tavlex::identity::testing
