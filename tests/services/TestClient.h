// Test-side helpers: a Beast HTTP client with deadlines, raw byte exchanges for malformed
// input, temporary data directories and the real server program as a child process.
#pragma once

#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"

namespace vn::server::test {

namespace http = boost::beast::http;

inline constexpr std::chrono::seconds kIoDeadline{10};

struct Reply {
  int status = 0;
  std::string body;
};

// One request on a fresh connection; nullopt when the server closed or did not answer.
std::optional<Reply> request(std::uint16_t port, http::verb method, const std::string& target,
                             const std::string& body = {}, const std::string& sessionTicket = {});

// Keep-alive connection: several requests on one socket.
class Connection {
 public:
  explicit Connection(std::uint16_t port);
  ~Connection();
  std::optional<Reply> send(http::verb method, const std::string& target,
                            const std::string& body = {}, const std::string& sessionTicket = {});

 private:
  struct Impl;
  Impl* impl_;
};

// Writes `bytes` and reads until the server closes or the deadline passes.
struct RawResult {
  std::string received;
  bool closedByServer = false;
};
// `from` is the local address to send from: any of 127.0.0.0/8 stands for another client.
// With `until` set, it also stops once the answer holds that text.
RawResult rawExchange(std::uint16_t port, const std::string& bytes,
                      const std::string& from = "127.0.0.1", std::string_view until = {});
// A masked client text frame carrying `text` (up to 125 bytes).
std::string clientTextFrame(std::string_view text);

// First line of an HTTP answer's status, e.g. 400, or 0 when nothing came back.
int statusOf(const std::string& rawAnswer);

using TempDir = vn::test::TempDir;

// The real vornelle-server binary, with its stdout on a pipe.
class ServerProcess {
 public:
  explicit ServerProcess(const std::filesystem::path& dataDir);
  ~ServerProcess();
  // Port from the `listening` line, 0 if none came within the deadline.
  std::uint16_t port() const { return port_; }
  const std::string& firstLine() const { return line_; }
  void signal(int sig);
  // Waits for the exit (stdout closes), then reaps; the exit code, or 128 + signal.
  std::optional<int> waitForExit();

 private:
  int pid_ = -1;
  int stdoutFd_ = -1;
  std::string line_;
  std::uint16_t port_ = 0;
};

std::filesystem::path serverBinary();

}  // namespace vn::server::test
