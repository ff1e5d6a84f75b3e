// The social-network stand-in under /social/...: people to sign in as, access tokens with
// read permissions, graph reads of the signed-in person, friends, pictures, app
// invitations and link shares. It also answers the backend's token checks.
#pragma once

#include <memory>

#include "services/backend/SocialStore.h"
#include "services/common/Clock.h"
#include "services/common/JsonApi.h"
#include "services/common/RateLimiter.h"

namespace vn::server::social {

inline constexpr std::int64_t kAccessTokenLifetimeSeconds = 60 * 24 * 3600;
inline constexpr RateLimit kSignInsPerAddress{120, 60};

class SocialService final : public SocialDirectory {
 public:
  SocialService(std::shared_ptr<SocialStore> store, std::shared_ptr<const Clock> clock);

  static void install(Router& router, std::shared_ptr<SocialService> service);

  std::optional<TokenGrant> verify(std::string_view accessToken, std::int64_t now) override;
  std::vector<std::string> friendIds(std::string_view userId) override;

  Outcome listAccounts(const IncomingRequest& req);
  Outcome createAccount(const IncomingRequest& req);
  Outcome login(const IncomingRequest& req);
  Outcome me(const IncomingRequest& req);
  Outcome myFriends(const IncomingRequest& req);
  Outcome invitableFriends(const IncomingRequest& req);
  Outcome addFriend(const IncomingRequest& req);
  Outcome appRequests(const IncomingRequest& req);
  Outcome share(const IncomingRequest& req);
  HttpResponse picture(const IncomingRequest& req);

 private:
  std::variant<TokenGrant, Failure> bearer(const IncomingRequest& req);

  std::shared_ptr<SocialStore> store_;
  std::shared_ptr<const Clock> clock_;
  // New people and logins one client address may make per minute.
  RateLimiter addressLimiter_;
};

}  // namespace vn::server::social
