#include "services/app/Schema.h"

#include <vector>

#include "services/backend/Schema.h"
#include "services/wallet/WalletSchema.h"

namespace vn::server {

std::span<const Migration> serverMigrations() {
  // The backend's migrations come first under their own numbers; later services follow.
  static const std::vector<Migration> kMigrations = [] {
    std::vector<Migration> all(backend::migrations().begin(), backend::migrations().end());
    all.push_back({static_cast<int>(all.size()) + 1, wallet::kWalletSchema});
    return all;
  }();
  return kMigrations;
}

}  // namespace vn::server
