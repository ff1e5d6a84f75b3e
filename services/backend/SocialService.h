// The social-network stand-in under /social/...: people to sign in as, access tokens with
// read permissions, graph reads of the signed-in person, friends, pictures, app
// invitations and link shares. It also answers the backend's token checks.
#pragma once

#include <memory>

#include "services/backend/SocialStore.h"
#include "services/common/Clock.h"
#include "services/common/FailureBackoff.h"
#include "services/common/JsonApi.h"
#include "services/common/RateLimiter.h"
#include "services/common/WorkQueue.h"

namespace vn::server::social {

inline constexpr std::int64_t kAccessTokenLifetimeSeconds = 60 * 24 * 3600;
inline constexpr RateLimit kSignInsPerAddress{120, 60};
// Ten wrong passwords in a row for one person from one address start a wait for that pair.
inline constexpr BackoffPolicy kSignInBackoff{
    .freeFailures = 9, .firstDelaySeconds = 30, .maxDelaySeconds = 15 * 60};
inline constexpr std::size_t kPasswordMin = 6;

class SocialService final : public SocialDirectory {
 public:
  // `work` runs sign-ins and new people (their password hashing) on the password threads
  // and every other request on the storage threads; without it they run inline.
  SocialService(std::shared_ptr<SocialStore> store, std::shared_ptr<const Clock> clock,
                OffThreadWork work = {});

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
  // Wrong passwords per person and client address.
  FailureBackoff passwordBackoff_;
  OffThreadWork work_;
};

}  // namespace vn::server::social
