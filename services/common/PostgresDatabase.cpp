#include "services/common/PostgresDatabase.h"

#include <string_view>

namespace vn::server {

namespace {

// Taken by every node while it migrates, so that nodes starting together migrate once.
constexpr std::int64_t kMigrationLockKey = 0x766e6d6967726174;  // "vnmigrat"

constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (one BOOLEAN PRIMARY KEY DEFAULT TRUE "
    "CHECK (one), version INTEGER NOT NULL)";

int readVersion(pqxx::transaction_base& tx) {
  auto r = tx.exec("SELECT version FROM schema_version");
  return r.empty() ? 0 : r[0][0].as<int>();
}

}  // namespace

bool isPostgresUrl(std::string_view url) {
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::string redactedDatabaseUrl(std::string_view url) {
  // scheme://user:password@host...: the password sits between the first ':' after the
  // scheme and the last '@' before the path.
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return "(not a database address)";
  const auto authorityStart = scheme + 3;
  const auto pathStart = url.find_first_of("/?", authorityStart);
  const std::string_view authority = url.substr(authorityStart, pathStart - authorityStart);
  const auto at = authority.rfind('@');
  std::string out(url.substr(0, authorityStart));
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const auto colon = userinfo.find(':');
    out += userinfo.substr(0, colon);
    if (colon != std::string_view::npos) out += ":***";
    out += authority.substr(at);
  } else {
    out += authority;
  }
  if (pathStart != std::string_view::npos) {
    // Query parameters may carry a password too; keep only the database name.
    const std::string_view rest = url.substr(pathStart);
    out += rest.substr(0, rest.find('?'));
  }
  return out;
}

PostgresDatabase::Lease::Lease(PostgresDatabase& owner,
                               std::unique_ptr<pqxx::connection> connection)
    : owner_(&owner), connection_(std::move(connection)) {}

PostgresDatabase::Lease::Lease(Lease&& other) noexcept
    : owner_(other.owner_), connection_(std::move(other.connection_)) {
  other.owner_ = nullptr;
}

PostgresDatabase::Lease::~Lease() {
  if (owner_) owner_->release(std::move(connection_));
}

Result<std::unique_ptr<PostgresDatabase>> PostgresDatabase::open(
    const std::string& url, std::span<const Migration> migrations, int connections) {
  if (!isPostgresUrl(url)) return Error{"not a postgresql:// address"};
  if (connections < 1) connections = 1;
  std::unique_ptr<PostgresDatabase> db(new PostgresDatabase(url));
  try {
    auto first = std::make_unique<pqxx::connection>(url);
    const int latest = migrations.empty() ? 0 : migrations.back().version;
    {
      pqxx::work tx(*first);
      tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLockKey) + ")");
      tx.exec(kVersionTable);
      tx.commit();
    }
    for (const Migration& m : migrations) {
      pqxx::work tx(*first);
      tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLockKey) + ")");
      const int version = readVersion(tx);
      if (version > latest) {
        return Error{"the database has schema version " + std::to_string(version) +
                     ", newer than this server knows (" + std::to_string(latest) + ")"};
      }
      if (version >= m.version) continue;
      tx.exec(std::string(m.sql));
      tx.exec_params(
          "INSERT INTO schema_version (one, version) VALUES (TRUE, $1) "
          "ON CONFLICT (one) DO UPDATE SET version = excluded.version",
          m.version);
      tx.commit();
    }
    {
      pqxx::work tx(*first);
      const int version = readVersion(tx);
      if (version > latest) {
        return Error{"the database has schema version " + std::to_string(version) +
                     ", newer than this server knows (" + std::to_string(latest) + ")"};
      }
    }
    db->idle_.push_back(std::move(first));
    for (int i = 1; i < connections; ++i) db->idle_.push_back(nullptr);
  } catch (const std::exception& e) {
    // libpq's messages name the host and the user, never the password.
    return Error{"cannot open " + redactedDatabaseUrl(url) + ": " + e.what()};
  }
  return db;
}

PostgresDatabase::Lease PostgresDatabase::acquire() {
  std::unique_ptr<pqxx::connection> connection;
  {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    connection = std::move(idle_.back());
    idle_.pop_back();
  }
  if (!connection || !connection->is_open()) {
    try {
      connection = std::make_unique<pqxx::connection>(url_);
    } catch (...) {
      release(nullptr);  // the slot stays in the pool for the next attempt
      throw;
    }
  }
  return Lease(*this, std::move(connection));
}

void PostgresDatabase::release(std::unique_ptr<pqxx::connection> connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  }
  available_.notify_one();
}

int PostgresDatabase::schemaVersion() {
  auto lease = acquire();
  pqxx::read_transaction tx(lease.conn());
  return readVersion(tx);
}

}  // namespace vn::server
