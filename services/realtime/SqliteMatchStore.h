// The finished matches on the server's SQLite file: writes go through the database's group
// writer, every statement parameterised.
#pragma once

#include <memory>

#include "services/common/SqliteDatabase.h"
#include "services/realtime/MatchStore.h"

namespace vn::server::realtime {

class SqliteMatchStore final : public MatchStore {
 public:
  explicit SqliteMatchStore(std::shared_ptr<SqliteDatabase> db, MatchRetention retention = {})
      : db_(std::move(db)), retention_(retention) {}

  bool add(const StoredMatch& match) override;
  std::optional<std::string> record(std::string_view matchId) override;
  std::vector<MatchSummary> matchesOf(std::string_view playerId, int limit) override;

 private:
  std::shared_ptr<SqliteDatabase> db_;
  MatchRetention retention_;
};

}  // namespace vn::server::realtime
