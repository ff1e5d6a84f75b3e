// The backend's store on PostgreSQL: each operation one transaction on a pooled connection,
// every value bound as a statement parameter; rows that decide a write are locked first, so
// that several server nodes on one database serialise as SQLite's single writer does.
#pragma once

#include <memory>

#include "services/backend/BackendStore.h"
#include "services/backend/SessionCache.h"
#include "services/common/PostgresDatabase.h"

namespace vn::server::backend {

class PgBackendStore final : public BackendStore {
 public:
  // With Durability::Normal a user-data write is answered once PostgreSQL committed it,
  // before its log reaches the disk (as SQLite's normal durability answers before the disk
  // has it); Full waits for the disk.
  explicit PgBackendStore(std::shared_ptr<PostgresDatabase> db,
                          Durability durability = Durability::Full)
      : db_(std::move(db)), durability_(durability) {}

  std::optional<AccountLogin> loginWithCustomId(std::string_view customId, bool create,
                                                std::int64_t now,
                                                const std::optional<NewSession>& session) override;
  std::optional<AccountLogin> loginWithSocial(std::string_view socialUserId, bool create,
                                              std::int64_t now,
                                              const std::optional<NewSession>& session) override;
  std::optional<EmailCredentials> findEmailLogin(std::string_view email) override;
  std::optional<std::string> registerEmail(std::string_view email, std::string_view passwordHash,
                                           std::int64_t now) override;
  void createSession(std::string_view ticketHash, std::string_view playFabId,
                     std::string_view titleId, std::int64_t expiresAt, std::int64_t now) override;
  std::optional<Session> findSession(std::string_view ticketHash, std::int64_t now) override;
  bool queueRecoveryMail(std::string_view email, std::string_view subject, std::string_view body,
                         std::int64_t now) override;
  int outboxCount(std::string_view recipient) override;
  LinkOutcome linkSocial(std::string_view playFabId, std::string_view socialUserId,
                         bool force) override;
  std::optional<std::string> socialUserIdOf(std::string_view playFabId) override;
  NameOutcome setDisplayName(std::string_view titleId, std::string_view playFabId,
                             std::string_view name) override;
  std::optional<std::map<std::string, StoredRecord>> readUserData(std::string_view playFabId,
                                                                  Visibility visibility) override;
  WriteResult writeUserData(std::string_view playFabId,
                            const std::map<std::string, std::string>& data,
                            const std::vector<std::string>& keysToRemove,
                            std::string_view permission, std::int64_t now,
                            std::size_t maxRecords) override;
  std::vector<FriendRow> listFriends(std::string_view playFabId, std::string_view titleId) override;
  std::vector<FriendRow> accountsLinkedTo(const std::vector<std::string>& socialUserIds,
                                          std::string_view titleId) override;
  FriendOutcome addFriend(std::string_view playFabId, std::string_view friendId,
                          std::int64_t now) override;
  FriendOutcome removeFriend(std::string_view playFabId, std::string_view friendId) override;

 private:
  std::shared_ptr<PostgresDatabase> db_;
  const Durability durability_;
  SessionCache sessions_;
};

}  // namespace vn::server::backend
