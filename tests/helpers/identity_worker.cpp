// Plays one workstation signing on: identity_worker DATADIR NAME [--closed]
// [--at EPOCH_MS]. The name comes from the log-on dialog (no network shell, no
// initialisation file). With --at the sign-on starts at that moment, so that
// several workers meet. Prints "OK" and exits 0 on success; prints the stop
// box and exits 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "identity/user.h"
#include "netware/transports.h"
#include "support/workstation.h"

namespace {

class Typed final : public tavlex::identity::LogonPort {
 public:
  explicit Typed(std::string name) : name_(std::move(name)) {}
  std::optional<std::string> ask_user_name(const std::string&) override { return name_; }

 private:
  std::string name_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: identity_worker DATADIR NAME [--closed] [--at EPOCH_MS]\n");
    return 2;
  }
  tavlex::test::Workstation ws(argv[1]);
  tavlex::ProgramState& st = ws.st;
  st.settings.MSYSTADMN = st.settings.MSYSTALTA = false;  // a new installation's settings
  long long at = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--closed") == 0) st.settings.MSYSTOPEN = false;
    if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) at = std::stoll(argv[++i]);
  }
  if (at > 0) std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::milliseconds(at)));

  tavlex::Env& env = ws.env;
  tavlex::netware::NoShellTransport none;
  tavlex::netware::Shell shell(none);
  Typed logon(argv[2]);
  tavlex::test::PrintedBoxes boxes(stderr);
  tavlex::identity::Sources sources{shell, "", &logon};
  auto r = tavlex::identity::GET_USER(env, sources, boxes);
  if (!r) return 1;
  std::printf("OK\n");
  return 0;
}
