/*
 * Starts a child with pipes on its standard input and output, and talks to it in lines. Output is
 * collected in a buffer from which ReadLine cuts whole lines, and waiting is done with poll
 * against a time limit. The process id doubles as the state: it is positive until Wait has
 * collected the exit, after which the stored status is answered. FreeLoopbackPort stands apart and
 * serves the fixtures that start servers.
 */
#include "tests/support/Process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vn::test {

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env) {
  int inPipe[2], outPipe[2];
  // Close-on-exec keeps these descriptors out of other children. A stray copy of a write end would
  // stop the reader from ever seeing the end of the stream.
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The duplicates on 0 and 1 do not inherit close-on-exec, so they are what the child keeps of
  // the pipes.
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], STDOUT_FILENO);
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  // Entries given here replace inherited ones of the same name.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    // Compares the part before '=': a given HOME=/x drops the inherited HOME=/root, so the child
    // does not get two entries of one name.
    for (const auto& given : env) replaced |= nameOf(given) == nameOf(entry);
    if (!replaced) envStore.push_back(std::move(entry));
  }
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  // The parent keeps only its own ends. With the child's ends closed above, the output pipe
  // reports its end once the child side is gone.
  in_ = inPipe[1];
  out_ = outPipe[0];
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  }
}

Process::~Process() {
  // The wait after the kill collects the child, which would otherwise remain as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
}

void Process::WriteLine(const std::string& line) {
  if (in_ < 0) return;
  std::string data = line + "\n";
  const char* p = data.data();
  size_t left = data.size();
  // A pipe may take only part of the data at once, so the rest is offered again until all is
  // written or a write fails.
  while (left > 0) {
    const ssize_t n = ::write(in_, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void Process::CloseInput() {
  if (in_ >= 0) ::close(in_);
  // Marks the input as closed, so a second call or a later WriteLine does nothing.
  in_ = -1;
}

std::optional<std::string> Process::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The buffer is looked at first, since one read may bring several lines: after "a\nb" this
    // answers "a" and keeps "b" until its newline arrives.
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is worked out anew each round, so output arriving in small pieces cannot
    // stretch the timeout. Text without a final newline is not answered.
    if (left.count() <= 0 || out_ < 0) return std::nullopt;
    pollfd pfd{out_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      ::close(out_);
      out_ = -1;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

int Process::Wait(std::chrono::milliseconds timeout) {
  // Already collected: the stored status is answered again, so Wait may be called repeatedly.
  if (pid_ <= 0) return status_;
  // A process descriptor becomes readable when the child exits: waiting on it needs no sleep.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd pfd{pidfd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(timeout.count()));
    ::close(pidfd);
    // On a timeout pid_ stays set, so the caller can wait again or send a signal.
    if (ready <= 0) return -1;
  }
  int status = 0;
  // After a successful poll the child has exited and this does not block. Without a process
  // descriptor it is a single check that does not wait.
  if (::waitpid(pid_, &status, pidfd >= 0 ? 0 : WNOHANG) != pid_) return -1;
  // The system may reuse the number once the child is collected, so it must not be signalled any
  // more.
  pid_ = -1;
  // Death by a signal is told apart as shells do it: SIGKILL, 9, gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

int Process::Signal(int sig, std::chrono::milliseconds timeout) {
  if (pid_ > 0) ::kill(pid_, sig);
  return Wait(timeout);
}

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  // Binding to port 0 lets the system choose, and getsockname tells the choice. The socket is then
  // closed, so the port is not reserved for the caller.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace vn::test
