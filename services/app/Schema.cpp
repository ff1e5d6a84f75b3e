#include "services/app/Schema.h"

#include "services/wallet/WalletSchema.h"

namespace vn::server {

std::span<const Migration> serverMigrations() {
  static const Migration kMigrations[] = {
      {1, wallet::kWalletSchema},
  };
  return kMigrations;
}

}  // namespace vn::server
