#pragma once
// A private PostgreSQL server for one test program: initdb and pg_ctl from the Debian
// packages, in a temporary directory, on a free loopback port, stopped and removed at the
// end. PostgreSQL refuses to run as root, so under root it runs as the unprivileged
// "nobody" in a directory that user owns.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vn::test {

class PostgresServer {
 public:
  // Starts a server; on failure answers null and says why in `error`.
  static std::unique_ptr<PostgresServer> Start(std::string* error);
  // Stops the server at once and removes its files.
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // A new, empty database; answers its address ("postgresql://vornelle@127.0.0.1:PORT/NAME").
  std::string CreateDatabase();
  std::string Url(const std::string& database) const;
  int port() const { return port_; }

 private:
  PostgresServer() = default;
  // Runs one of the server's programs (as "nobody" when we are root); its output goes to
  // the server's log file. Answers the exit status.
  int Run(const std::string& program, const std::vector<std::string>& args) const;

  std::filesystem::path binDir_;
  std::filesystem::path dir_;
  int port_ = 0;
  int databases_ = 0;
  bool started_ = false;
};

// The one server of this test program, started when first asked for and stopped when the
// program's tests end. Answers null (with the reason) when it cannot start.
PostgresServer* SharedPostgres(std::string* error);

}  // namespace vn::test
