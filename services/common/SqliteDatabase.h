// One SQLite database file shared by the request threads: a small pool of connections
// (WAL, foreign keys, busy timeout) and a schema brought up to date by numbered migrations.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "services/common/Result.h"

namespace vn::server {

// Migration `version` turns a schema at version - 1 into version; they run in order,
// each in its own transaction, and the reached version is kept in `PRAGMA user_version`.
struct Migration {
  int version;
  std::string_view sql;
};

// How hard a commit waits for the disk. `Full` survives power loss; `Normal` survives a
// crash or kill of the process (the operating system still holds the write-ahead log).
enum class Durability { Full, Normal };

class SqliteDatabase {
 public:
  class Lease {
   public:
    Lease(SqliteDatabase& owner, std::unique_ptr<SQLite::Database> db);
    ~Lease();
    Lease(Lease&&) noexcept = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    SQLite::Database& db() { return *db_; }
    SQLite::Database* operator->() { return db_.get(); }

   private:
    SqliteDatabase* owner_;
    std::unique_ptr<SQLite::Database> db_;
  };

  // Opens (creating if needed) and migrates. A database whose version is newer than the
  // last migration is refused: this build would not know its tables.
  static Result<std::unique_ptr<SqliteDatabase>> open(const std::filesystem::path& file,
                                                      std::span<const Migration> migrations,
                                                      int connections,
                                                      Durability durability = Durability::Full);

  // Waits for a free connection; it returns to the pool when the lease ends.
  Lease acquire();

  int schemaVersion();

 private:
  SqliteDatabase() = default;
  void release(std::unique_ptr<SQLite::Database> db);

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<SQLite::Database>> idle_;
};

// BEGIN IMMEDIATE: a writing transaction takes the write lock up front, so that two
// writers wait on the busy timeout instead of failing on a lock upgrade.
class WriteTransaction {
 public:
  explicit WriteTransaction(SQLite::Database& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit();

 private:
  SQLite::Database& db_;
  bool done_ = false;
};

}  // namespace vn::server
