#pragma once
// A private Redis server for one test: redis-server from the Debian package on a free
// loopback port, nothing saved to disk, stopped when the object goes (or killed, as a
// crashed machine would be).

#include <memory>
#include <string>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace vn::test {

class RedisServer {
 public:
  // Starts a server and waits (bounded) until it answers; null with the reason on failure.
  static std::unique_ptr<RedisServer> Start(std::string* error);
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

 private:
  RedisServer() = default;
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<Process> process_;
  int port_ = 0;
};

}  // namespace vn::test
