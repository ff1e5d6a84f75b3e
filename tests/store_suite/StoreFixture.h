#pragma once
// Every store of the server behind its interface, on a real SQLite file or on a private
// PostgreSQL server: the same tests run on both, so their behaviour cannot drift apart.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "services/backend/BackendStore.h"
#include "services/backend/SocialStore.h"
#include "services/common/Result.h"
#include "services/realtime/MatchStore.h"
#include "services/wallet/WalletStore.h"
#include "tests/support/TempDir.h"

namespace vn::server::test {

enum class Engine { kSqlite, kPostgres };

std::string engineName(const ::testing::TestParamInfo<Engine>& info);

// Request threads of the server under test: the size of each connection pool.
inline constexpr int kPoolConnections = 4;

class StoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  StoreTest();
  ~StoreTest() override;
  void SetUp() override;
  void TearDown() override;

  backend::BackendStore& accounts() { return *accounts_; }
  social::SocialStore& social() { return *social_; }
  wallet::WalletStore& wallet() { return *wallet_; }
  // The finished matches' store on the same database, keeping what `retention` says.
  std::shared_ptr<realtime::MatchStore> Matches(realtime::MatchRetention retention = {});

  // Closes the database and opens it again, migrating as a starting server does.
  std::optional<Error> Reopen();
  // Runs SQL beside the stores, as an operator at the database's console would; answers
  // the database's refusal, if any.
  std::optional<std::string> Exec(const std::string& sql);
  // The first column of the first row of a query run beside the stores.
  std::int64_t Count(const std::string& sql);
  // Marks the database as migrated beyond the last migration this build knows.
  void ForgeNewerSchema();

 private:
  struct Open;
  void Close();

  std::unique_ptr<vn::test::TempDir> dir_;
  std::string postgresUrl_;
  std::unique_ptr<Open> open_;
  std::shared_ptr<backend::BackendStore> accounts_;
  std::shared_ptr<social::SocialStore> social_;
  std::shared_ptr<wallet::WalletStore> wallet_;
};

}  // namespace vn::server::test
