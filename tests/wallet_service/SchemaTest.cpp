#include <gtest/gtest.h>

#include <string_view>

#include "services/app/Schema.h"
#include "services/backend/Schema.h"
#include "services/realtime/MatchStoreSchema.h"
#include "services/wallet/WalletSchema.h"

namespace vn::server {
namespace {

// A database remembers only the last number it reached, so the numbers of the one list must
// run 1, 2, 3... and each service's migrations must appear in it exactly once.
TEST(ServerSchema, OneListWithFixedNumbersHoldsEveryMigration) {
  std::span<const Migration> all = serverMigrations();
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].version, static_cast<int>(i) + 1);
  auto count = [&](std::string_view sql) {
    int n = 0;
    for (const Migration& m : all) n += m.sql == sql;
    return n;
  };
  for (const Migration& m : backend::migrations()) {
    EXPECT_EQ(count(m.sql), 1) << "backend migration " << m.version << " is not in the list";
  }
  EXPECT_EQ(count(wallet::kWalletSchema), 1);
  EXPECT_EQ(count(wallet::kMatchPrizesSchema), 1);
  EXPECT_EQ(count(wallet::kMatchStakesSchema), 1);
  EXPECT_EQ(count(realtime::kMatchRecordsSchema), 1);
  EXPECT_EQ(all.size(), backend::migrations().size() + 4);
}

}  // namespace
}  // namespace vn::server
