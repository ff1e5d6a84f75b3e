// The wallet's store on PostgreSQL: one pooled connection and one transaction per call of
// run(), every statement parameterised. Writing transactions of every node on the database
// queue on one lock, as SQLite's single writer does, so a balance read in a request is
// still the balance when the same request writes it.
#pragma once

#include <memory>

#include "services/common/PostgresDatabase.h"
#include "services/wallet/WalletStore.h"

namespace vn::server::wallet {

class PgWalletStore final : public WalletStore {
 public:
  explicit PgWalletStore(std::shared_ptr<PostgresDatabase> db) : db_(std::move(db)) {}

  std::optional<Error> run(Access access, std::int64_t now, const std::string& requestId,
                           const Work& work) override;

 private:
  std::shared_ptr<PostgresDatabase> db_;
};

}  // namespace vn::server::wallet
