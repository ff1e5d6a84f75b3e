#pragma once
// A child process for end-to-end tests: the real programs started with pipes on their
// standard input and output, read line by line with deadlines (never a sleep).

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vn::test {

class Process {
 public:
  // Starts `program` with `args`; `env` entries (NAME=VALUE) are added to the environment.
  Process(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& env = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool running() const { return pid_ > 0; }
  void WriteLine(const std::string& line);
  void CloseInput();
  // The next line of standard output, or nothing when the deadline passed or the output ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Sends a signal and waits (up to the timeout) for the exit; answers the exit status, or -1.
  int Signal(int sig, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
  int status_ = -1;
};

// A loopback port that was free a moment ago (0 when none could be had).
int FreeLoopbackPort();

}  // namespace vn::test
