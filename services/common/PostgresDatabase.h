// A PostgreSQL database shared by the request threads of one or more server nodes: a small
// pool of connections, and a schema brought up to date by numbered migrations that two
// nodes starting at once apply only once.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <span>
#include <string>
#include <vector>

#include "services/common/Result.h"
#include "services/common/SqliteDatabase.h"

namespace vn::server {

// "postgresql://..." or "postgres://...": a database address for libpq.
bool isPostgresUrl(std::string_view url);
// The address with any password replaced by "***", for log lines and error messages.
std::string redactedDatabaseUrl(std::string_view url);

class PostgresDatabase {
 public:
  class Lease {
   public:
    Lease(PostgresDatabase& owner, std::unique_ptr<pqxx::connection> connection);
    ~Lease();
    Lease(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    pqxx::connection& conn() { return *connection_; }

   private:
    PostgresDatabase* owner_;
    std::unique_ptr<pqxx::connection> connection_;
  };

  // Connects and migrates. A database whose version is newer than the last migration is
  // refused: this build would not know its tables.
  static Result<std::unique_ptr<PostgresDatabase>> open(const std::string& url,
                                                        std::span<const Migration> migrations,
                                                        int connections);

  // Waits for a free connection, reconnecting one the server dropped; it returns to the
  // pool when the lease ends. Throws pqxx::broken_connection when the server is away.
  Lease acquire();

  int schemaVersion();

  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;
  ~PostgresDatabase() = default;

 private:
  explicit PostgresDatabase(std::string url) : url_(std::move(url)) {}
  void release(std::unique_ptr<pqxx::connection> connection);

  std::string url_;
  std::mutex mutex_;
  std::condition_variable available_;
  // A slot is null until first used, or after its connection broke.
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace vn::server
