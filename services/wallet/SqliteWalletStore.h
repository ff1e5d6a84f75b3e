// The wallet's store on the server's SQLite file: one pooled connection and one
// transaction per call of run(); every statement is prepared once and parameterised.
#pragma once

#include <memory>

#include "services/common/SqliteDatabase.h"
#include "services/wallet/WalletStore.h"

namespace vn::server::wallet {

class SqliteWalletStore final : public WalletStore {
 public:
  explicit SqliteWalletStore(std::shared_ptr<SqliteDatabase> db);

  std::optional<Error> run(Access access, std::int64_t now, const std::string& requestId,
                           const Work& work) override;

 private:
  std::shared_ptr<SqliteDatabase> db_;
};

}  // namespace vn::server::wallet
