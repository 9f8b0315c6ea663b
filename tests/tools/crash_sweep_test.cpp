// Every operation of the command-line tool, run as a real process, killed
// (SIGKILL) just before each of its file changes in turn, and failed at each
// of its writes (disk full, I/O error) and at its first syncs, renames and
// locks. After each run the next workstation opens the board as usual: a
// check-out of another person through whatever indexes it finds, the listing
// (walks that must end), then a board's start-up check. The person table and
// the activity log must be in step at once (their openers repair them), all
// tables after the start-up check; no person may be lost or doubled, every
// person the operation does not touch must be as before, the operation's own
// change must be there wholly or not at all, no activity entry or printed
// line may claim a change that is not there, and a failure must end with exit
// code 1 and a message naming the file and the cause. Each operation prints
// its line of the sweep's table ("[ sweep    ] ...").
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "store/dbcheck.h"
#include "store/file.h"
#include "store/logs.h"
#include "store/old_tables.h"
#include "store/session.h"
#include "store/tables.h"
#include "store/verify.h"
#include "support/board.h"
#include "support/fake_clock.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "util/text.h"

namespace tavlex {
namespace {

namespace fs = std::filesystem;
using store::Session;

constexpr int kChildLimitMs = 30000;  // a walk that never ends shows as a child killed at this limit
constexpr int kKilled = 128 + 9;

// --- reading a board -------------------------------------------------------------------

// The live people by name, each record with the fields that depend on the
// clock blanked, and how often each name occurs.
struct People {
  std::map<std::string, std::string> records;
  std::map<std::string, int> count;
  std::size_t total = 0;
};

People people(const std::string& dir) {
  People p;
  Session s;
  s.set_deleted(true);
  if (!s.use(dir + "/" + store::kUserFile, "PEEK")) {
    ADD_FAILURE() << "USER.DB cannot be opened: " << s.last_error().message;
    return p;
  }
  for (s.go_top(); !s.eof(); s.skip()) {
    const std::string name = util::trim(s.get_c("USERNAME"));
    if (name.empty()) continue;  // a freed record
    static const std::set<std::string> kClock = {"DATELEFT", "TIMELEFT", "DATEBACK",
                                                 "TIMEBACK", "USERDATE", "USERTIME"};
    std::string rec;
    for (int f = 1; f <= s.field_count(); ++f) {
      const store::FieldDef& def = s.field_def(f);
      if (kClock.count(def.name))
        rec += "~";
      else if (def.type == store::FieldType::Numeric)
        rec += std::to_string(s.get_n(def.name));
      else if (def.type == store::FieldType::Logical)
        rec += s.get_l(def.name) ? "T" : "F";
      else if (def.type == store::FieldType::Date)
        rec += s.get_d(def.name).dtos();
      else
        rec += s.get_c(def.name);
      rec += "|";
    }
    p.records[name] = rec;
    ++p.count[name];
    ++p.total;
  }
  return p;
}

// A field of a live person; "<none>" when there is no such person.
std::string field(const std::string& dir, const std::string& name, const char* f) {
  Session s;
  s.set_deleted(true);
  if (!s.use(dir + "/" + store::kUserFile, "PEEK") || !s.ord_list_add(dir + "/" + store::kUserN1File)) return "<none>";
  if (!s.seek(util::padr(name, 64))) return "<none>";
  return util::trim(s.get_c(f));
}

// The descriptions of the activity log, oldest first.
std::vector<std::string> activity(const std::string& dir) {
  Session s;
  s.set_deleted(false);
  std::vector<std::string> r;
  if (!s.use(dir + "/" + store::kActyFile, "PEEK")) return r;
  for (s.go_top(); !s.eof(); s.skip()) r.push_back(util::trim(s.get_c("ACTYNAME")));
  return r;
}

std::string syst(const std::string& dir, const char* f) {
  Session s;
  if (!s.use(dir + "/" + store::kSystFile, "PEEK")) return "<none>";
  s.go_top();
  const auto type = s.field_def(s.field_pos(f)).type;
  return type == store::FieldType::Numeric   ? std::to_string(s.get_n(f))
         : type == store::FieldType::Logical ? std::string(s.get_l(f) ? "T" : "F")
                                             : util::trim(s.get_c(f));
}

std::uint32_t record_count(const std::string& dir, const char* file) {
  Session s;
  s.set_deleted(false);
  return s.use(dir + "/" + file, "PEEK") ? s.lastrec() : 0;
}

// The start-up check of the next board to start (its repairs are told there).
void start_up_check(const std::string& dir) {
  test::FakeWorkstation next(dir);
  (void)store::NTX_CHEK(next.env);
}

// The tables (all when none are named) against their headers and indexes.
::testing::AssertionResult verifies(const std::string& dir, const std::set<std::string>& only = {}) {
  for (const store::TableDef& t : store::board_tables()) {
    if (!only.empty() && !only.count(t.file)) continue;
    std::vector<std::string> indexes, problems;
    for (const store::IndexDef& ix : t.indexes) indexes.push_back(dir + "/" + ix.file);
    Status s = store::verify_table(dir + "/" + t.file, indexes, problems);
    if (!s) problems.push_back(s.error().message);
    if (!problems.empty()) return ::testing::AssertionFailure() << t.file << ": " << problems.front();
  }
  return ::testing::AssertionSuccess();
}

// --- the operations ----------------------------------------------------------------------

// A statement the operation makes about its change (an activity entry, a
// printed line) and the test that the change is really there.
struct Claim {
  std::string text;
  std::function<bool(const std::string& dir)> holds;
};

struct Operation {
  std::string name;
  std::vector<std::string> args;  // after DATADIR; "@NAMES" is the import file, "@OUT" a report file
  bool old_data = false;          // runs on tables of an older version (the upgrade)
  bool rerun = false;             // running it again must complete what a stopped run began
  std::vector<Claim> claims;
  // The operation's change outside the person table, wholly there or not at all.
  std::function<::testing::AssertionResult(const std::string& dir)> own;
  // A failed write leaves the tables in step at once, before any other
  // workstation opens them. Not so for the upgrade, which the next start
  // resumes, nor for an index rebuild stopped after its pack: the next
  // opener rebuilds the index files behind the packed table.
  bool clean_after_failure = true;
  // A fault plan of every run of the operation, after the sweep's own: the
  // file server it runs on ("fail:link:*:EPERM": one that keeps no hard links).
  std::string server = {};
  friend void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }
};

const std::vector<std::string> kOldActy = {"Added User P01", "Checked Out P03", "Printed In-Out Listing"};

std::vector<Operation> operations() {
  auto has = [](const char* who) {
    return [who](const std::string& d) { return field(d, who, "USERNAME") != "<none>"; };
  };
  auto status_is = [](const char* who, const char* stat) {
    return [who, stat](const std::string& d) { return field(d, who, "USERSTAT") == stat; };
  };
  auto old_acty = [](const std::string& d) {
    const auto acty = activity(d);
    std::size_t found = 0;
    for (const std::string& e : kOldActy) found += std::count(acty.begin(), acty.end(), e) ? 1 : 0;
    return found;
  };
  return {
      {"CheckIn", {"in", "P03"}, false, false, {{"Checked In P03", status_is("P03", "I")}}, {}},
      {"CheckOut",
       {"out", "P02", "--comment", "Lunch"},
       false,
       false,
       {{"Checked Out P02", status_is("P02", "O")}},
       {}},
      {"ChangePerson",
       {"users", "change", "P04", "--name", "Q04", "--admin", "on"},
       false,
       false,
       {{"Edited User Q04", has("Q04")}},
       {}},
      {"AddPerson", {"users", "add", "NEWP"}, false, false, {{"Added User NEWP", has("NEWP")}}, {}},
      {"DeletePerson",
       {"users", "delete", "P05"},
       false,
       false,
       {{"Deleted User P05", [has](const std::string& d) { return !has("P05")(d); }}},
       {}},
      {"Import",
       {"import", "@NAMES"},
       false,
       true,
       {{"2 added", [has](const std::string& d) { return has("N01")(d) && has("N02")(d); }}},
       {}},
      {"LogAppend",
       {"report", "tvlx", "--file", "@OUT"},
       false,
       false,
       {},
       [](const std::string& d) -> ::testing::AssertionResult {
         const auto acty = activity(d);
         if (std::count(acty.begin(), acty.end(), "Printed to File In-Out Listing") <= 1)
           return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "the entry is there twice";
       }},
      {"EraseLog",
       {"erase-log", "acty"},
       false,
       false,
       {{"Erased Activity Log", [old_acty](const std::string& d) { return old_acty(d) == 0; }}},
       [old_acty](const std::string& d) -> ::testing::AssertionResult {
         const std::size_t n = old_acty(d);
         if (n == 0 || n == kOldActy.size()) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "half the activity log erased: " << n << " old entries left";
       }},
      {"Reindex",
       {"reindex"},
       false,
       false,
       {{"Reindexed Databases", [](const std::string& d) { return record_count(d, store::kUserFile) == 7; }}},
       {},
       false},
      {"Setup",
       {"setup", "--name", "New Name", "--date", "GE", "--absence", "1", "--auto", "off"},
       false,
       false,
       {{"Changed System Setup", [](const std::string& d) { return syst(d, "SYSTNAME") == "New Name"; }},
        {"Changed In-Out Setup", [](const std::string& d) { return syst(d, "SYSTAUTO") == "F"; }}},
       [](const std::string& d) -> ::testing::AssertionResult {
         // Each setup writes its fields in one record write: all or none.
         if ((syst(d, "SYSTNAME") == "New Name") != (syst(d, "SYSTDATE") == "GE"))
           return ::testing::AssertionFailure() << "half the system setup written";
         if ((syst(d, "SYSTAUTO") == "F") != (syst(d, "SYSTINCR") == std::to_string(1.0)))
           return ::testing::AssertionFailure() << "half the in-out setup written";
         return ::testing::AssertionSuccess();
       }},
      {"Upgrade", {"upgrade"}, true, false, {}, {}, false},
      {"UpgradeWithoutHardLinks", {"upgrade"}, true, false, {}, {}, false, "fail:link:*:EPERM"},
  };
}

// --- the sweep ---------------------------------------------------------------------------------

struct Fault {
  const char* what;   // for the messages
  const char* plan;   // TAVLEX_FAULT with %d for the number: "fail:write:%d:ENOSPC"
  const char* cause;  // what the message must say; empty: any reason (a refused lock reads as one held elsewhere)
  bool all;           // every such call the operation makes; else only the first kFirstCalls
};
constexpr int kFirstCalls = 4;

const Fault kFaults[] = {
    {"writes failed (disk full)", "fail:write:%d:ENOSPC", "disk full", true},
    {"writes failed (I/O error)", "fail:write:%d:EIO", "Input/output error", true},
    {"syncs failed", "fail:sync:%d:EIO", "Input/output error", false},
    {"renames failed", "fail:rename:%d:EIO", "Input/output error", false},
    {"locks refused", "fail:lock:%d:ENOLCK", "", false},
};

// Where the boards of the sweep live: in memory when the machine has a
// place for it (the kills need no disk, and a flush there costs nothing).
std::string work_parent() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
}

class CrashSweep : public ::testing::TestWithParam<Operation> {
 protected:
  // A fault plan in the test's own environment is for the tools it runs.
  static void SetUpTestSuite() { store::set_fault(std::nullopt); }

  void SetUp() override {
    test::sign_on_tools_as(work.file("win"), "ADMIN");
    std::ofstream(work.file("NAMES.TXT")) << "N01\nP01\nN02\n";
    fs::create_directories(base());
    if (GetParam().old_data) {
      test::write_old_tables(base(), old);
      return;
    }
    make_board(base());
    before = expected(false);
    done = expected(true);
  }

  std::string base() const { return work.file("base"); }

  // Seven people (P03 out), a freed record, three activity entries, one error entry.
  static void make_board(const std::string& dir) {
    test::make_board_tables(dir, "24");
    Session s;
    ASSERT_TRUE(s.use(dir + "/" + store::kUserFile, store::kUserAlias));
    ASSERT_TRUE(s.ord_list_add(dir + "/" + store::kUserN1File).ok());
    ASSERT_TRUE(s.ord_list_add(dir + "/" + store::kUserN2File).ok());
    for (const char* name : {"ADMIN", "P01", "P02", "GONE", "P03", "P04", "P05", "P06"}) {
      ASSERT_TRUE(s.append_blank());
      ASSERT_TRUE(store::write_user_defaults(s).ok());
      ASSERT_TRUE(s.put_c("USERNAME", name).ok());
      ASSERT_TRUE(s.put_l("USERADMN", std::string(name) == "ADMIN").ok());
      ASSERT_TRUE(s.put_c("USERSTAT", std::string(name) == "P03" ? "O" : "I").ok());
      if (std::string(name) == "GONE") {
        ASSERT_TRUE(s.put_c("USERNAME", "").ok());
        ASSERT_TRUE(s.delete_record().ok());
      }
      s.unlock();
    }
    s.close_all();
    test::FakeWorkstation ws(dir);
    ws.st.user.MUSERNAME = util::padr("ADMIN", 64);
    for (const std::string& e : kOldActy) store::LOGACTY(ws.env, e);
    store::LOGERRS(ws.env, "Record Access Error: USER.DB");
    ASSERT_TRUE(verifies(dir));
  }

  std::string copy_of_base(const std::string& name) {
    const std::string dir = work.file(name);
    fs::remove_all(dir);
    fs::copy(base(), dir, fs::copy_options::recursive);
    return dir;
  }

  std::vector<std::string> args_for(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<std::string> a = {dir};
    for (const std::string& w : args)
      a.push_back(w == "@NAMES" ? work.file("NAMES.TXT") : w == "@OUT" ? work.file("OUT.TXT") : w);
    return a;
  }

  int ctl(const std::string& dir, const std::vector<std::string>& args, const std::string& fault = "") {
    out.clear();
    err.clear();
    test::RunOptions o;
    o.timeout_ms = kChildLimitMs;
    std::string plan = fault;
    if (!GetParam().server.empty()) plan += (plan.empty() ? "" : ",") + GetParam().server;
    if (!plan.empty()) o.env.push_back("TAVLEX_FAULT=" + plan);
    return test::run_program(test::bin_path("tavlexctl"), args_for(dir, args), o, &out, &err);
  }

  // The people as the next workstation leaves them when the operation did
  // not run at all, and when it ran to its end.
  People expected(bool run) {
    const std::string dir = copy_of_base(run ? "done" : "before");
    if (run) {
      EXPECT_EQ(ctl(dir, GetParam().args), 0) << err;
    }
    next_opener(dir, "the undisturbed run");
    return people(dir);
  }

  // The next workstation: checks out P06 (whom no operation touches, and
  // whose record a pack moves) through whatever indexes it finds and lists
  // the board; the person table and the activity log must be in step at once,
  // before a board starts and runs its start-up check.
  void next_opener(const std::string& dir, const std::string& at) {
    if (GetParam().old_data) {
      EXPECT_EQ(ctl(dir, {"upgrade"}), 0) << at << ": " << err;
      EXPECT_TRUE(test::converted_correctly(dir, old)) << at;
    } else {
      EXPECT_EQ(ctl(dir, {"out", "P06"}), 0) << at << ": " << err;
      EXPECT_EQ(field(dir, "P06", "USERSTAT"), "O") << at;
    }
    const int listed = ctl(dir, {"list"});
    EXPECT_NE(listed, test::kTimedOut) << at << ": the listing never ended";
    EXPECT_EQ(listed, 0) << at << ": " << err;
    EXPECT_TRUE(verifies(dir, {store::kUserFile, store::kActyFile})) << at << ", before the start-up check";
    if (GetParam().rerun) {
      // The same run again, by a workstation that finds what the stopped one left.
      EXPECT_EQ(ctl(dir, GetParam().args), 0) << at << ", run again: " << err;
    }
    start_up_check(dir);
  }

  // What the next workstation finds after a run stopped at `at`; `printed` is
  // what the stopped run printed on standard output.
  void expect_consistent(const std::string& dir, const std::string& at, const std::string& printed) {
    next_opener(dir, at);
    EXPECT_TRUE(verifies(dir)) << at;
    const Operation& op = GetParam();
    for (const Claim& c : op.claims) {
      const auto acty = activity(dir);
      const bool claimed = std::count(acty.begin(), acty.end(), c.text) || printed.find(c.text) != std::string::npos;
      if (claimed) {
        EXPECT_TRUE(c.holds(dir)) << at << ": \"" << c.text << "\" claimed, but the change is not there";
      }
    }
    if (op.own) {
      EXPECT_TRUE(op.own(dir)) << at;
    }
    if (op.old_data) return;
    EXPECT_TRUE(between(people(dir), at)) << at;
    if (op.rerun) {
      // Run again, the operation has done all it was to do, once.
      std::set<std::string> got, want;
      for (const auto& [n, c] : people(dir).count) got.insert(n);
      for (const auto& [n, c] : done.count) want.insert(n);
      EXPECT_EQ(got, want) << at << ", run again";
    }
  }

  // Every person once at most; each as before or as the whole run leaves
  // them; none lost.
  ::testing::AssertionResult between(const People& got, const std::string& at) {
    auto fail = [&] { return ::testing::AssertionFailure() << at << ": "; };
    for (const auto& [name, n] : got.count)
      if (n > 1) return fail() << name << " is there " << n << " times";
    std::set<std::string> names;
    for (const People* p : std::initializer_list<const People*>{&before, &done, &got})
      for (const auto& [name, rec] : p->records) names.insert(name);
    for (const std::string& name : names) {
      auto in = [&](const People& p) -> std::optional<std::string> {
        auto it = p.records.find(name);
        return it == p.records.end() ? std::nullopt : std::optional<std::string>(it->second);
      };
      const auto g = in(got);
      if (g != in(before) && g != in(done))
        return fail() << name << (g ? " changed to neither what it was nor what the operation makes it" : " is lost")
                      << "\n  now:    " << g.value_or("-") << "\n  before: " << in(before).value_or("-")
                      << "\n  after:  " << in(done).value_or("-");
    }
    if (got.total < std::min(before.total, done.total) || got.total > std::max(before.total, done.total))
      return fail() << got.total << " people, before " << before.total << ", after " << done.total;
    return ::testing::AssertionSuccess();
  }

  test::TempDir work{work_parent()};
  test::OldData old;
  People before, done;
  std::string out, err;
};

// A message naming a file of the board (or its directory, for a flush of the
// directory's entries) and, when one is given, the cause.
::testing::AssertionResult names_file_and_cause(const std::string& err, const std::string& cause) {
  static const std::regex kFile("(USER|ACTY|ERRS|SYST|NEW|SAVE|UPGRADE)\\.(DB|N1|N2|NX|JNL|TMP)|directory /");
  if (!std::regex_search(err, kFile)) return ::testing::AssertionFailure() << "no file named in: " << err;
  if (!cause.empty() && err.find(cause) == std::string::npos)
    return ::testing::AssertionFailure() << "no \"" << cause << "\" in: " << err;
  return ::testing::AssertionSuccess();
}

TEST_P(CrashSweep, KilledAtEveryChangeAndFailedAtEveryWrite) {
  const Operation& op = GetParam();
  std::string report = op.name + ":";

  // Killed just before its n-th file change, for every n; the first n it
  // does not reach is a run to the end.
  int kill_points = 0;
  for (int n = 1;; ++n) {
    const std::string at = "killed at change " + std::to_string(n);
    const std::string dir = copy_of_base("run");
    const int rc = ctl(dir, op.args, "kill:mutation:" + std::to_string(n));
    ASSERT_NE(rc, test::kTimedOut) << at;
    if (rc != kKilled) {
      EXPECT_EQ(rc, 0) << at << ": " << err;
      kill_points = n - 1;
      expect_consistent(dir, "the run to the end", out);
      break;
    }
    expect_consistent(dir, at, out);
    ASSERT_LT(n, 400) << "the kills never end";
    if (HasFailure()) return;
  }
  report += " " + std::to_string(kill_points) + " kill points;";

  for (const Fault& f : kFaults) {
    int failed = 0;
    const int limit = f.all ? 400 : kFirstCalls;
    for (int n = 1; n <= limit; ++n) {
      char plan[64];
      std::snprintf(plan, sizeof plan, f.plan, n);
      const std::string at = plan;
      const std::string dir = copy_of_base("run");
      const int rc = ctl(dir, op.args, plan);
      ASSERT_NE(rc, test::kTimedOut) << at;
      if (rc == 0) {
        // Only a run that met no failure may end well: the n-th call was
        // never made (a refused lock may be tried again).
        if (std::string(plan).rfind("fail:lock", 0) != 0) {
          const std::string kill = std::regex_replace(plan, std::regex("^fail:(\\w+):(\\d+):\\w+$"), "kill:$1:$2");
          EXPECT_NE(ctl(copy_of_base("check"), op.args, kill), kKilled)
              << at << ": the operation went on and reported success after the failure";
        }
        expect_consistent(dir, at + " (no failure met)", out);
        if (std::string(plan).rfind("fail:lock", 0) != 0) break;
        continue;
      }
      ++failed;
      if (op.clean_after_failure) {
        EXPECT_TRUE(verifies(dir)) << at << ", before any other workstation opened the board";
      }
      EXPECT_EQ(rc, 1) << at << ": " << err;
      EXPECT_TRUE(names_file_and_cause(err, f.cause)) << at;
      expect_consistent(dir, at, out);
      if (HasFailure()) return;
    }
    report += " " + std::to_string(failed) + " " + f.what + ";";
  }
  std::printf("[ sweep    ] %s\n", report.c_str());
  RecordProperty("sweep", report);
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashSweep, ::testing::ValuesIn(operations()),
                         [](const ::testing::TestParamInfo<Operation>& i) { return i.param.name; });

}  // namespace
}  // namespace tavlex
