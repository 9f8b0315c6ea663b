// Plays one administrator's workstation adding people: people_worker DATADIR
// EPOCH_MS NAME... Waits until the moment EPOCH_MS (0: at once) so that several
// workers meet, adds each name as the user dialog does, and prints one line a
// name: "added NAME", "exists NAME", "locked NAME" or "failed NAME". Exits 0.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "admin/people.h"
#include "support/workstation.h"

int main(int argc, char* argv[]) {
  using namespace tavlex;
  if (argc < 3) {
    std::fprintf(stderr, "usage: people_worker DATADIR EPOCH_MS NAME...\n");
    return 2;
  }
  test::Workstation ws(argv[1]);
  Env& env = ws.env;
  const long long at = std::stoll(argv[2]);
  if (at > 0) std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::milliseconds(at)));
  if (!store::open_people(env)) {
    std::fprintf(stderr, "cannot open USER.DB\n");
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const std::string name = store::person_key(argv[i]);
    const char* what = "locked";
    switch (admin::add_person(env, {name, "", false, false}, true)) {
      case admin::AddResult::Added:
        what = "added";
        break;
      case admin::AddResult::Exists:
        what = "exists";
        break;
      case admin::AddResult::Locked:
        break;
      case admin::AddResult::Failed:
        what = "failed";
        break;
    }
    std::printf("%s %s\n", what, argv[i]);
  }
  ws.db.close_all();
  return 0;
}
