/*
 * Starts helper programs in two ways. Process forks a program and keeps a pipe to its standard
 * output, so a test can wait for a marker line while the program runs. run_program runs a program
 * to its end, sends its standard output and error to temporary files and reads them back
 * afterwards. Both build argument vectors with argv_of and turn wait statuses into exit codes with
 * decode. become_unprivileged and make_read_only let a test running as root meet file permissions
 * as an ordinary person would.
 */
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/tempdir.h"

namespace tavlex::test {

namespace {

// The pointers point into `program` and `args`, so those strings must outlive the vector; execv
// needs non-const pointers and a null pointer at the end.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A child killed by a signal gives 128 plus the signal number, e.g. SIGKILL (9) gives 137; any
// other status gives -1.
int decode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  // If the pipe cannot be made, no child is started: pid_ and out_ stay -1, and wait_for_line
  // reads nothing and returns false.
  if (pipe(fds) != 0) return;
  auto argv = argv_of(program, args);
  pid_ = fork();
  if (pid_ == 0) {
    // In the child, standard output becomes the pipe's write end; both original ends are then
    // closed.
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the parent's atexit handlers and stream buffers
    // that the child inherited.
    _exit(127);
  }
  // The parent must close its copy of the write end, or read would never see end of file after the
  // child exits, and wait_for_line would block forever.
  close(fds[1]);
  out_ = fds[0];
}

Process::~Process() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child so it does not stay behind as a zombie.
    wait();
  }
  if (out_ >= 0) close(out_);
}

bool Process::wait_for_line(const std::string& line) {
  std::string current;
  char c;
  // Reads one byte at a time, so nothing after the matched line is consumed; a last piece of
  // output with no newline is never compared.
  while (read(out_, &c, 1) == 1) {
    if (c == '\n') {
      if (current == line) return true;
      current.clear();
    } else {
      current += c;
    }
  }
  return false;
}

int Process::wait() {
  // After the first reaping, later calls return the stored status without waiting again.
  if (!reaped_ && pid_ > 0) {
    waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
  return decode(status_);
}

void Process::kill(int signal) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

bool become_unprivileged() {
  if (::geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  // Groups and gid are dropped before uid, because once the uid is not root the process may no
  // longer change them.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

void make_read_only(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Errors go into `ec` and are ignored, so an entry that cannot be changed does not stop the
  // walk.
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    fs::permissions(e.path(), e.is_directory() ? fs::perms(0555) : fs::perms(0444), ec);
  fs::permissions(dir, fs::perms(0555), ec);
  // The directories above it: passable (a temporary directory is made 0700).
  for (fs::path p = fs::path(dir).parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    const auto st = fs::status(p, ec);
    // Only adds the execute bits for group and others where others lack them; the other bits of
    // each ancestor directory are kept.
    if (!ec && (st.permissions() & fs::perms::others_exec) == fs::perms::none)
      fs::permissions(p, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add, ec);
  }
}

int run_program(const std::string& program, const std::vector<std::string>& args, std::string* out, std::string* err) {
  return run_program(program, args, RunOptions{}, out, err);
}

int run_program(const std::string& program, const std::vector<std::string>& args, const RunOptions& options,
                std::string* out, std::string* err) {
  // The temporary directory, with both output files, is removed when the function returns, after
  // they have been read.
  TempDir tmp;
  const std::string out_file = tmp.file("out"), err_file = tmp.file("err");
  auto argv = argv_of(program, args);
  // A copy made before fork, because putenv keeps the string's own storage rather than copying it
  // and needs writable characters.
  std::vector<std::string> env = options.env;
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    for (std::string& v : env) putenv(v.data());
    // The output files are opened before rights are dropped, so the child can still write to them;
    // exit code 126 tells a failed drop apart from a failed exec (127).
    if (options.unprivileged && !become_unprivileged()) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  bool timed_out = false;
  if (options.timeout_ms <= 0) {
    waitpid(pid, &status, 0);
  } else {
    // Polled, so that a child that never ends is killed at the limit.
    long waited_us = 0, step_us = 200;
    // The sleep between polls starts at 200 µs and doubles up to 20 ms (200, 400, ... 12800, then
    // 20000). The limit is checked against the summed sleeps, not against the clock.
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (waited_us >= options.timeout_ms * 1000L) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        timed_out = true;
        break;
      }
      usleep(static_cast<useconds_t>(step_us));
      waited_us += step_us;
      step_us = std::min(step_us * 2, 20000L);
    }
  }
  if (out) *out = read_file(out_file);
  if (err) *err = read_file(err_file);
  // A child killed at the time limit reports kTimedOut rather than its signal status.
  return timed_out ? kTimedOut : decode(status);
}

}  // namespace tavlex::test
