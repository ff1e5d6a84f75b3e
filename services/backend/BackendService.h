// The game backend under /backend/...: logins (device id, social token, e-mail), account
// recovery, social linking, display names, user data, friends and realtime tokens.
// Every handler decodes and checks its whole request first, then changes state in one
// store call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/backend/BackendStore.h"
#include "services/backend/SocialStore.h"
#include "services/common/Clock.h"
#include "services/common/FailureBackoff.h"
#include "services/common/JsonApi.h"
#include "services/common/RateLimiter.h"
#include "services/common/TokenSigner.h"
#include "services/common/WorkQueue.h"

namespace vn::server::backend {

struct BackendOptions {
  // Login and registration attempts of one client address.
  RateLimit loginsPerAddress{120, 60};
  // Wrong passwords for one e-mail address from one client address: ten in a row start a
  // wait of 30 s for that pair, doubling with each further one up to 15 minutes. The owner
  // elsewhere is not held up.
  BackoffPolicy passwordBackoff{
      .freeFailures = 9, .firstDelaySeconds = 30, .maxDelaySeconds = 15 * 60};
  std::int64_t sessionLifetimeSeconds = 24 * 3600;
  // Realtime and chat reconnect with the same token, so it outlives a long session.
  std::int64_t realtimeTokenLifetimeSeconds = 24 * 3600;
};

class BackendService {
 public:
  // `work` runs e-mail logins and registrations (their Argon2id hashing) on the password
  // threads and every other request on the storage threads; without it they run inline.
  BackendService(std::shared_ptr<BackendStore> store,
                 std::shared_ptr<social::SocialDirectory> social, const ServerSecret& secret,
                 std::shared_ptr<const Clock> clock, BackendOptions options = {},
                 OffThreadWork work = {});

  // Registers every /backend operation; the router's handlers keep this service alive.
  static void install(Router& router, std::shared_ptr<BackendService> service);

  // Answers its outcome through `answer`, perhaps later and from another thread.
  using Answer = std::function<void(Outcome)>;
  void loginWithCustomId(const IncomingRequest& req, Answer answer);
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
  using MethodThen = void (BackendService::*)(const IncomingRequest&, Answer);
  std::variant<Session, Failure> authenticate(const IncomingRequest& req);
  std::optional<Failure> admitLogin(const IncomingRequest& req);
  // A fresh session ticket; the store keeps only its hash.
  struct IssuedTicket {
    std::string ticket;
    NewSession session;
  };
  IssuedTicket issueTicket(const std::string& titleId);
  static nlohmann::json loginResult(const std::string& playFabId, const IssuedTicket& issued,
                                    bool newlyCreated);
  // Opens a session for an account found or made before.
  nlohmann::json startSession(const std::string& playFabId, const std::string& titleId,
                              bool newlyCreated);

  std::shared_ptr<BackendStore> store_;
  std::shared_ptr<social::SocialDirectory> social_;
  TokenSigner realtimeSigner_;
  std::shared_ptr<const Clock> clock_;
  BackendOptions options_;
  RateLimiter addressLimiter_;
  FailureBackoff passwordBackoff_;
  // Checked against when an address is unknown, so that an unknown address takes as long
  // as a wrong password and the answer time does not tell which addresses exist.
  std::string decoyHash_;
  OffThreadWork work_;
};

}  // namespace vn::server::backend
