// The finished matches on PostgreSQL, shared by every node on the database: one
// transaction a call, every statement parameterised.
#pragma once

#include <memory>

#include "services/common/PostgresDatabase.h"
#include "services/realtime/MatchStore.h"

namespace vn::server::realtime {

class PgMatchStore final : public MatchStore {
 public:
  explicit PgMatchStore(std::shared_ptr<PostgresDatabase> db, MatchRetention retention = {})
      : db_(std::move(db)), retention_(retention) {}

  bool add(const StoredMatch& match) override;
  std::optional<std::string> record(std::string_view matchId) override;
  std::vector<MatchSummary> matchesOf(std::string_view playerId, int limit) override;

 private:
  std::shared_ptr<PostgresDatabase> db_;
  MatchRetention retention_;
};

}  // namespace vn::server::realtime
