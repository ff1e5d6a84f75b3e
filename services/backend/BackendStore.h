// What the backend keeps: accounts and their logins, sessions, user data, display names,
// friends and the mail outbox. Every call is one transaction; a call that fails changes
// nothing. SQLite (SqliteBackendStore) and PostgreSQL (PgBackendStore) implement it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::server::backend {

struct AccountLogin {
  std::string playFabId;
  bool newlyCreated = false;
};

struct EmailCredentials {
  std::string playFabId;
  std::string passwordHash;
};

struct Session {
  std::string playFabId;
  std::string titleId;
  std::int64_t expiresAt = 0;
};

struct StoredRecord {
  std::string value;
  std::string permission;
  std::int64_t updatedAt = 0;
};

// A session opened by a login in the login's own transaction: one commit for both. The
// store keeps only the ticket's hash.
struct NewSession {
  std::string ticketHash;
  std::string titleId;
  std::int64_t expiresAt = 0;
};

struct FriendRow {
  std::string playFabId;
  std::string displayName;
  std::string socialUserId;
};

enum class LinkOutcome { Linked, InUseElsewhere, NoAccount };
enum class NameOutcome { Set, Taken };
enum class WriteOutcome { Written, TooManyRecords, NoAccount };
enum class FriendOutcome { Done, AlreadyFriends, NotFriends, NoSuchAccount, Self };
enum class Visibility { OwnerView, PublicOnly };

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::Written;
  std::int64_t dataVersion = 0;
};

// How a store call answered without its caller waiting: the value, or (with a default
// value) what the call threw.
template <class T>
using StoreDone = std::function<void(T value, std::exception_ptr error)>;

class BackendStore {
 public:
  virtual ~BackendStore() = default;

  // As loginWithCustomId with a session, answered through `done` instead of returned: the
  // request's thread does not wait for the commit. `done` may run on another thread, or
  // before this returns. By default the call runs at once on the caller's thread.
  virtual void loginWithCustomIdThen(std::string customId, bool create, std::int64_t now,
                                     NewSession session,
                                     StoreDone<std::optional<AccountLogin>> done);

  // The account behind a device's custom id; made when `create` is set and none exists.
  // With `session`, that session is opened for the account in the same transaction.
  // nullopt: none exists and none was made (and no session was opened).
  virtual std::optional<AccountLogin> loginWithCustomId(
      std::string_view customId, bool create, std::int64_t now,
      const std::optional<NewSession>& session = std::nullopt) = 0;
  // The account linked to a social-network user, made (and linked) when `create` is set;
  // `session` as for loginWithCustomId.
  virtual std::optional<AccountLogin> loginWithSocial(
      std::string_view socialUserId, bool create, std::int64_t now,
      const std::optional<NewSession>& session = std::nullopt) = 0;
  virtual std::optional<EmailCredentials> findEmailLogin(std::string_view email) = 0;
  // A new account with an e-mail login; nullopt when the address is taken.
  virtual std::optional<std::string> registerEmail(std::string_view email,
                                                   std::string_view passwordHash,
                                                   std::int64_t now) = 0;

  virtual void createSession(std::string_view ticketHash, std::string_view playFabId,
                             std::string_view titleId, std::int64_t expiresAt,
                             std::int64_t now) = 0;
  virtual std::optional<Session> findSession(std::string_view ticketHash, std::int64_t now) = 0;

  // Writes the recovery mail for the account of `email` into the outbox; false when no
  // account has that address.
  virtual bool queueRecoveryMail(std::string_view email, std::string_view subject,
                                 std::string_view body, std::int64_t now) = 0;
  virtual int outboxCount(std::string_view recipient) = 0;

  // Links `socialUserId` to the account; with `force`, a link held by another account is
  // moved here. An account holds one social link at most.
  virtual LinkOutcome linkSocial(std::string_view playFabId, std::string_view socialUserId,
                                 bool force) = 0;
  virtual std::optional<std::string> socialUserIdOf(std::string_view playFabId) = 0;

  // Display names are unique per title, compared without case.
  virtual NameOutcome setDisplayName(std::string_view titleId, std::string_view playFabId,
                                     std::string_view name) = 0;

  // nullopt: no such account.
  virtual std::optional<std::map<std::string, StoredRecord>> readUserData(
      std::string_view playFabId, Visibility visibility) = 0;
  // All keys in one transaction; each written key replaces the stored one.
  virtual WriteResult writeUserData(std::string_view playFabId,
                                    const std::map<std::string, std::string>& data,
                                    const std::vector<std::string>& keysToRemove,
                                    std::string_view permission, std::int64_t now,
                                    std::size_t maxRecords) = 0;

  virtual std::vector<FriendRow> listFriends(std::string_view playFabId,
                                             std::string_view titleId) = 0;
  // Accounts linked to any of the given social users, with their display names.
  virtual std::vector<FriendRow> accountsLinkedTo(const std::vector<std::string>& socialUserIds,
                                                  std::string_view titleId) = 0;
  virtual FriendOutcome addFriend(std::string_view playFabId, std::string_view friendId,
                                  std::int64_t now) = 0;
  virtual FriendOutcome removeFriend(std::string_view playFabId, std::string_view friendId) = 0;
};

inline void BackendStore::loginWithCustomIdThen(std::string customId, bool create, std::int64_t now,
                                                NewSession session,
                                                StoreDone<std::optional<AccountLogin>> done) {
  std::optional<AccountLogin> login;
  std::exception_ptr error;
  try {
    login = loginWithCustomId(customId, create, now, session);
  } catch (...) {
    error = std::current_exception();
  }
  done(std::move(login), error);
}

}  // namespace vn::server::backend
