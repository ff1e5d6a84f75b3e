#include "services/app/Schema.h"

#include <cassert>
#include <vector>

#include "services/backend/Schema.h"
#include "services/realtime/MatchStoreSchema.h"
#include "services/wallet/WalletSchema.h"

namespace vn::server {

namespace {

// How many of the backend's migrations this list has taken in, under numbers 1, 2 and 4.
constexpr std::size_t kBackendMigrationsListed = 3;

}  // namespace

std::span<const Migration> serverMigrations() {
  // A database records only how far it has come (PRAGMA user_version), so every number here
  // is fixed for good and a new migration of any service is appended under the next one.
  // Were the wallet numbered after however many backend migrations exist, a new backend
  // migration would take the wallet's number and be skipped on every existing database.
  static const std::vector<Migration> kMigrations = [] {
    std::span<const Migration> backend = backend::migrations();
    assert(backend.size() == kBackendMigrationsListed &&
           "a new backend migration is appended here under the next number");
    return std::vector<Migration>{
        {1, backend[0].sql},
        {2, backend[1].sql},
        {3, wallet::kWalletSchema},
        {4, backend[2].sql},
        {5, wallet::kMatchPrizesSchema},
        {6, realtime::kMatchRecordsSchema},
        {7, wallet::kMatchStakesSchema},
    };
  }();
  return kMigrations;
}

}  // namespace vn::server
