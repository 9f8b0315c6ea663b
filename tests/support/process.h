// Runs helper programs as separate processes, as other workstations.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavlex::test {

class Process {
 public:
  // Starts the program with its arguments; standard output is readable
  // through wait_for_line().
  Process(const std::string& program, const std::vector<std::string>& args);
  ~Process();  // kills the process if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads standard output until a line equal to `line` arrives (true) or the
  // process closes its output (false).
  bool wait_for_line(const std::string& line);
  // Waits for the end; returns the exit code (128 + signal when killed).
  int wait();
  void kill(int signal = 9);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Runs a program to its end; returns the exit code and its standard output.
int run_program(const std::string& program, const std::vector<std::string>& args, std::string* out = nullptr,
                std::string* err = nullptr);

// How run_program runs it: extra environment ("NAME=VALUE") for the child
// only, and a time limit after which the child is killed.
struct RunOptions {
  std::vector<std::string> env;
  int timeout_ms = 0;         // 0: none
  bool unprivileged = false;  // the child runs as a person without rights (become_unprivileged)
};

// Drops this process's rights to those of an ordinary person (uid and gid
// 65534, no groups) when it runs as root, so that file permissions apply to
// it; a process that is no root already keeps what it is. False when the
// rights could not be dropped.
bool become_unprivileged();

// Makes `dir` and everything in it readable by everyone and writable by no
// one but root (directories 0555, files 0444), and the directories above it
// passable, as a read-only share looks to a person.
void make_read_only(const std::string& dir);
// The exit code returned when the time limit ran out.
inline constexpr int kTimedOut = -2;
int run_program(const std::string& program, const std::vector<std::string>& args, const RunOptions& options,
                std::string* out = nullptr, std::string* err = nullptr);

}  // namespace tavlex::test
