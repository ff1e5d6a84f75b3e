// The game backend under /backend/...: logins (device id, social token, e-mail), account
// recovery, social linking, display names, user data, friends and realtime tokens.
// Every handler decodes and checks its whole request first, then changes state in one
// store call.
#pragma once

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "services/backend/BackendStore.h"
#include "services/backend/SocialStore.h"
#include "services/common/Clock.h"
#include "services/common/JsonApi.h"
#include "services/common/RateLimiter.h"
#include "services/common/TokenSigner.h"

namespace vn::server::backend {

struct BackendOptions {
  // Login and registration attempts of one client address.
  RateLimit loginsPerAddress{120, 60};
  // Wrong passwords for one e-mail address before it is locked for the window.
  RateLimit failedPasswordsPerAccount{10, 15 * 60};
  std::int64_t sessionLifetimeSeconds = 24 * 3600;
  // Realtime and chat reconnect with the same token, so it outlives a long session.
  std::int64_t realtimeTokenLifetimeSeconds = 24 * 3600;
};

class BackendService {
 public:
  // `passwordWork` runs e-mail logins and registrations (their Argon2id hashing) off the
  // network threads; without it they run inline. It must outlive every request.
  BackendService(std::shared_ptr<BackendStore> store,
                 std::shared_ptr<social::SocialDirectory> social, const ServerSecret& secret,
                 std::shared_ptr<const Clock> clock, BackendOptions options = {},
                 boost::asio::thread_pool* passwordWork = nullptr);

  // Registers every /backend operation; the router's handlers keep this service alive.
  static void install(Router& router, std::shared_ptr<BackendService> service);

  Outcome loginWithCustomId(const IncomingRequest& req);
  Outcome loginWithSocial(const IncomingRequest& req);
  Outcome loginWithEmail(const IncomingRequest& req);
  Outcome registerAccount(const IncomingRequest& req);
  Outcome sendAccountRecoveryEmail(const IncomingRequest& req);
  Outcome linkSocialAccount(const IncomingRequest& req);
  Outcome updateDisplayName(const IncomingRequest& req);
  Outcome getUserData(const IncomingRequest& req);
  Outcome updateUserData(const IncomingRequest& req);
  Outcome getFriendsList(const IncomingRequest& req);
  Outcome addFriend(const IncomingRequest& req);
  Outcome removeFriend(const IncomingRequest& req);
  Outcome getRealtimeToken(const IncomingRequest& req);

 private:
  using Method = Outcome (BackendService::*)(const IncomingRequest&);
  // Runs `method` on the password threads and answers through `done`; "busy" when the
  // queue is full.
  void offload(const IncomingRequest& req, HttpReply done, Method method);
  std::variant<Session, Failure> authenticate(const IncomingRequest& req);
  std::optional<Failure> admitLogin(const IncomingRequest& req);
  nlohmann::json startSession(const std::string& playFabId, const std::string& titleId,
                              bool newlyCreated);

  std::shared_ptr<BackendStore> store_;
  std::shared_ptr<social::SocialDirectory> social_;
  TokenSigner realtimeSigner_;
  std::shared_ptr<const Clock> clock_;
  BackendOptions options_;
  RateLimiter addressLimiter_;
  RateLimiter passwordLimiter_;
  // Checked against when an address is unknown, so that an unknown address takes as long
  // as a wrong password and the answer time does not tell which addresses exist.
  std::string decoyHash_;
  boost::asio::thread_pool* passwordWork_;
  std::atomic<int> passwordQueue_{0};
};

}  // namespace vn::server::backend
