// What the social-network stand-in keeps: its people, their friendships, the access
// tokens it handed out, and the invitations and link shares they sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::server::social {

struct Person {
  std::string id;
  std::string name;
  std::string email;
  bool usesApp = false;  // has logged in to the game at least once
};

struct TokenGrant {
  std::string userId;
  std::vector<std::string> permissions;
  std::int64_t expiresAt = 0;
};

enum class FriendOutcome { Added, AlreadyFriends, NoSuchPerson, Self };

struct RecordedAppRequest {
  std::int64_t id = 0;
  std::vector<std::string> firstInvited;
};

class SocialStore {
 public:
  virtual ~SocialStore() = default;
  virtual std::vector<Person> people() = 0;
  virtual std::optional<Person> person(std::string_view id) = 0;
  virtual Person createPerson(std::string_view name, std::string_view passwordHash,
                              std::int64_t now) = 0;
  // The person's Argon2id password hash; empty for someone who cannot sign in, nullopt for
  // no such person.
  virtual std::optional<std::string> passwordHashOf(std::string_view id) = 0;
  // Records the token (as its hash) and marks the person as a user of the game.
  virtual void grantToken(std::string_view tokenHash, const TokenGrant& grant) = 0;
  virtual std::optional<TokenGrant> findToken(std::string_view tokenHash, std::int64_t now) = 0;
  virtual std::vector<Person> friendsOf(std::string_view id) = 0;
  virtual FriendOutcome befriend(std::string_view id, std::string_view friendId) = 0;
  // Returns the id of the recorded invitation and the recipients `from` had never invited
  // before (the invitation reward is due for those alone); nullopt when a recipient does not
  // exist.
  virtual std::optional<RecordedAppRequest> recordAppRequest(std::string_view from,
                                                             const std::vector<std::string>& to,
                                                             std::string_view message,
                                                             std::int64_t now) = 0;
  virtual std::int64_t recordShare(std::string_view userId, std::string_view link,
                                   std::string_view quote, std::int64_t now) = 0;
};

// What the backend needs of the social network: who an access token belongs to, and
// whom that person counts as friends.
class SocialDirectory {
 public:
  virtual ~SocialDirectory() = default;
  virtual std::optional<TokenGrant> verify(std::string_view accessToken, std::int64_t now) = 0;
  virtual std::vector<std::string> friendIds(std::string_view userId) = 0;
};

}  // namespace vn::server::social
