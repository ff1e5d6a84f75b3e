/*
 * Opens the database of the engine under test and builds the account, social and wallet stores on
 * it. SetUp prepares a directory and, for PostgreSQL, a database of its own, then leaves the
 * opening to Reopen. The directory and the URL outlive Close, which lets a test reopen the same
 * data. Exec, Count and ForgeNewerSchema bypass the stores but lease connections from the same
 * database object.
 */
#include "StoreFixture.h"

#include "services/app/PgSchema.h"
#include "services/app/Schema.h"
#include "services/backend/PgBackendStore.h"
#include "services/backend/PgSocialStore.h"
#include "services/backend/SqliteBackendStore.h"
#include "services/backend/SqliteSocialStore.h"
#include "services/common/Config.h"
#include "services/common/PostgresDatabase.h"
#include "services/common/SqliteDatabase.h"
#include "services/realtime/PgMatchStore.h"
#include "services/realtime/SqliteMatchStore.h"
#include "services/wallet/PgWalletStore.h"
#include "services/wallet/SqliteWalletStore.h"
#include "tests/support/PostgresServer.h"

namespace vn::server::test {

// GoogleTest appends this to the test's name, so it must differ per engine and use only letters
// and digits.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kSqlite ? "Sqlite" : "Postgres";
}

// After a successful Reopen one of the two is set; the other methods choose the engine by testing
// sqlite.
struct StoreTest::Open {
  std::shared_ptr<SqliteDatabase> sqlite;
  std::shared_ptr<PostgresDatabase> postgres;
};

// Both are defined here because the header only declares Open, and unique_ptr needs the complete
// type to delete it.
StoreTest::StoreTest() = default;
StoreTest::~StoreTest() = default;

void StoreTest::SetUp() {
  dir_ = std::make_unique<vn::test::TempDir>("vn-stores");
  if (GetParam() == Engine::kPostgres) {
    std::string error;
    vn::test::PostgresServer* server = vn::test::SharedPostgres(&error);
    // A fatal failure in SetUp makes GoogleTest skip the test body; TearDown still runs, and Close
    // copes with empty pointers.
    ASSERT_NE(server, nullptr) << error;
    postgresUrl_ = server->CreateDatabase();
  }
  ASSERT_EQ(Reopen(), std::nullopt);
}

void StoreTest::TearDown() { Close(); }

// The stores were built from shared pointers to the database, so they are released before open_
// gives up its own.
void StoreTest::Close() {
  accounts_.reset();
  social_.reset();
  wallet_.reset();
  open_.reset();
}

// On failure the error is returned with open_ and the stores still empty, so the accessors must
// not be used until a later call succeeds.
std::optional<Error> StoreTest::Reopen() {
  Close();
  auto open = std::make_unique<Open>();
  if (GetParam() == Engine::kSqlite) {
    auto db = SqliteDatabase::open(dir_->path() / kDatabaseFileName, serverMigrations(),
                                   kPoolConnections, Durability::Normal);
    if (!db) return db.error();
    open->sqlite = std::move(db.value());
    accounts_ = std::make_shared<backend::SqliteBackendStore>(open->sqlite);
    social_ = std::make_shared<social::SqliteSocialStore>(open->sqlite);
    wallet_ = std::make_shared<wallet::SqliteWalletStore>(open->sqlite);
  } else {
    auto db = PostgresDatabase::open(postgresUrl_, serverPostgresMigrations(), kPoolConnections);
    if (!db) return db.error();
    open->postgres = std::move(db.value());
    accounts_ = std::make_shared<backend::PgBackendStore>(open->postgres, Durability::Normal);
    social_ = std::make_shared<social::PgSocialStore>(open->postgres);
    wallet_ = std::make_shared<wallet::PgWalletStore>(open->postgres);
  }
  open_ = std::move(open);
  return std::nullopt;
}

std::shared_ptr<realtime::MatchStore> StoreTest::Matches(realtime::MatchRetention retention) {
  if (open_->sqlite) return std::make_shared<realtime::SqliteMatchStore>(open_->sqlite, retention);
  return std::make_shared<realtime::PgMatchStore>(open_->postgres, retention);
}

std::optional<std::string> StoreTest::Exec(const std::string& sql) {
  try {
    if (open_->sqlite) {
      auto lease = open_->sqlite->acquire();
      lease.db().exec(sql);
    } else {
      auto lease = open_->postgres->acquire();
      // Without the commit, pqxx rolls the transaction back when tx is destroyed, so a refused
      // statement leaves nothing behind.
      pqxx::work tx(lease.conn());
      tx.exec(sql);
      tx.commit();
    }
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

std::int64_t StoreTest::Count(const std::string& sql) {
  if (open_->sqlite) {
    auto lease = open_->sqlite->acquire();
    return lease.db().execAndGet(sql).getInt64();
  }
  auto lease = open_->postgres->acquire();
  pqxx::read_transaction tx(lease.conn());
  return tx.exec(sql)[0][0].as<std::int64_t>();
}

void StoreTest::ForgeNewerSchema() {
  // With 7 migrations this writes version 8. The number comes from the SQLite list for both
  // engines, which is why the two lists must be equally long.
  const int next = static_cast<int>(serverMigrations().size()) + 1;
  ASSERT_EQ(serverMigrations().size(), serverPostgresMigrations().size());
  ASSERT_EQ(Exec(open_->sqlite ? "PRAGMA user_version=" + std::to_string(next)
                               : "UPDATE schema_version SET version = " + std::to_string(next)),
            std::nullopt);
}

}  // namespace vn::server::test
