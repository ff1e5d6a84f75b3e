// The social-network stand-in's store on SQLite, in the backend's database file.
#pragma once

#include <memory>

#include "services/backend/SocialStore.h"
#include "services/common/SqliteDatabase.h"

namespace vn::server::social {

// Holds no rows or caches of its own, so each answer comes from the database as it stands at the
// time of the call. Times are passed in by the caller as now rather than read from a clock here.
class SqliteSocialStore final : public SocialStore {
 public:
  explicit SqliteSocialStore(std::shared_ptr<SqliteDatabase> db) : db_(std::move(db)) {}

  std::vector<Person> people() override;
  std::optional<Person> person(std::string_view id) override;
  Person createPerson(std::string_view name, std::string_view passwordHash,
                      std::int64_t now) override;
  std::optional<std::string> passwordHashOf(std::string_view id) override;
  void grantToken(std::string_view tokenHash, const TokenGrant& grant) override;
  std::optional<TokenGrant> findToken(std::string_view tokenHash, std::int64_t now) override;
  std::vector<Person> friendsOf(std::string_view id) override;
  FriendOutcome befriend(std::string_view id, std::string_view friendId) override;
  // The result is empty when a recipient does not exist, and then nothing is recorded for the
  // others either. Otherwise it names the recipients whom this sender had not invited before.
  std::optional<RecordedAppRequest> recordAppRequest(std::string_view from,
                                                     const std::vector<std::string>& to,
                                                     std::string_view message,
                                                     std::int64_t now) override;
  std::int64_t recordShare(std::string_view userId, std::string_view link, std::string_view quote,
                           std::int64_t now) override;

 private:
  // Must not be null: the methods use it without a check.
  std::shared_ptr<SqliteDatabase> db_;
};

}  // namespace vn::server::social
