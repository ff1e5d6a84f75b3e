/*
 * Starts redis-server on a port that was just free and follows its log until it reports that it
 * accepts connections. A try that ends or stays silent is killed and repeated on another port. The
 * object owns the process and its working directory, and asks the server to terminate when it is
 * destroyed.
 */
#include "tests/support/RedisServer.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/support/Process.h"

namespace vn::test {

namespace {

// A full path, because Process starts programs without searching PATH.
constexpr const char* kRedisServer = "/usr/bin/redis-server";
constexpr auto kStartDeadline = std::chrono::seconds(10);
constexpr int kPortAttempts = 3;

}  // namespace

std::unique_ptr<RedisServer> RedisServer::Start(std::string* error) {
  if (!std::filesystem::exists(kRedisServer)) {
    *error = "no redis-server (scripts/install-deps installs it)";
    return nullptr;
  }
  std::unique_ptr<RedisServer> s(new RedisServer());
  s->dir_ = std::make_unique<TempDir>("vn-redis");
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    // Looked up again on each attempt, as another process can take the port before Redis binds it.
    s->port_ = FreeLoopbackPort();
    s->process_ = std::make_unique<Process>(
        kRedisServer, std::vector<std::string>{"--port", std::to_string(s->port_), "--bind",
                                               "127.0.0.1", "--save", "", "--appendonly", "no",
                                               "--dir", s->dir_->path().string()});
    // Its log on standard output says when it accepts connections, or that it gave up.
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    // All lines share one deadline: if the first takes 3 of the 10 seconds, 7 remain for the rest.
    // Running out of time or output leaves the loop for the next attempt.
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      auto line = s->process_->ReadLine(left);
      if (!line) break;
      if (line->find("Ready to accept connections") != std::string::npos) return s;
    }
    // Destroying the Process kills a server that may still be starting, before the next one is
    // launched.
    s->process_.reset();
  }
  *error = "redis-server did not answer on a loopback port";
  return nullptr;
}

RedisServer::~RedisServer() {
  // A server that outlasts the 10 seconds is killed by the destructor of process_. That member is
  // declared after dir_ and so destroyed first, which means the process is gone before its
  // directory is removed.
  if (process_ && process_->running()) process_->Signal(SIGTERM, std::chrono::seconds(10));
}

}  // namespace vn::test
