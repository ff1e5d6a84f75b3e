/*
 * Answers the HTTP requests for logins, accounts, player data, friends and realtime tokens.
 * install ties each path to a method and to one of two work queues, so the methods run away from
 * the network threads and may run at the same time, sharing the store, the limiters and the
 * signer. A method decodes the body, checks its fields and then calls the store; it gives back
 * either JSON or a Failure. Logins and registration hand out a random ticket of which the store
 * receives only the hash, and the methods that act for a player first turn that ticket back into a
 * session through authenticate.
 */
#include "services/backend/BackendService.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "protocol/BackendMessages.h"
#include "services/backend/FlatRequests.h"
#include "services/backend/Validation.h"
#include "services/common/Limits.h"
#include "services/common/Log.h"
#include "services/common/Secrets.h"

namespace vn::server::backend {

namespace wire = vn::protocol::backend;
namespace errors = vn::protocol::backend::errors;

namespace {

Failure fail(http::status status, std::string_view code, std::string message) {
  return Failure{status, std::string(code), std::move(message)};
}

// The name goes into the client's message as given, so it need not be a JSON field name:
// updateUserData passes descriptions such as "data key".
Failure invalidField(std::string_view field) {
  return fail(http::status::bad_request, errors::kInvalidRequest,
              "The field '" + std::string(field) + "' is missing or not allowed.");
}

// nlohmann must find a to_json for T, so a new result struct needs one before a handler can return
// it.
template <class T>
nlohmann::json toJson(const T& value) {
  return nlohmann::json(value);
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A store call that failed after its request had left the storage thread: answered as the
// work queue answers a handler that threw.
Failure couldNotComplete(const std::exception_ptr& error) {
  // Rethrowing is the only way to look inside an exception_ptr. The pointer must not be null, so
  // callers test it first.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    serverLog().error("a backend write failed: {}", e.what());
  } catch (...) {
    serverLog().error("a backend write failed");
  }
  // The cause stays in the log; the client gets a general message without database details.
  return fail(http::status::internal_server_error, "internal",
              "The server could not complete the request.");
}

// Used when a password hash cannot be made: a 503 tells the client that the same request may
// succeed later, unlike a 400.
Failure busy() {
  return fail(http::status::service_unavailable, errors::kInternal,
              "The server is busy. Please try again.");
}

}  // namespace

// Members are initialised in the order in which the class declares them, not the order written
// here. clock_ must therefore stay declared ahead of the two limiters that read it; the clock
// parameter itself is empty once it has been moved from.
BackendService::BackendService(std::shared_ptr<BackendStore> store,
                               std::shared_ptr<social::SocialDirectory> social,
                               const ServerSecret& secret, std::shared_ptr<const Clock> clock,
                               BackendOptions options, OffThreadWork work)
    : store_(std::move(store)),
      social_(std::move(social)),
      realtimeSigner_(secret, kRealtimeTokenPurpose),
      clock_(std::move(clock)),
      options_(options),
      addressLimiter_(options.loginsPerAddress, clock_),
      passwordBackoff_(options.passwordBackoff, clock_),
      work_(std::move(work)) {
  // sodium_init returns 1 when the library was already initialised, so only a negative result is a
  // failure. It comes before the first hash is made.
  if (sodium_init() < 0) return;
  // The random secret is thrown away and only its hash kept. It is made by the same hashPassword
  // as real ones, so that checking a password against it in loginWithEmail costs as much as
  // checking a real account's.
  decoyHash_ = hashPassword(randomSecret(16)).value_or("");
}

// Each route's lambda holds a copy of the shared pointer, so the service lives at least as long as
// the router keeps its handlers. The caller need not hold on to it.
void BackendService::install(Router& router, std::shared_ptr<BackendService> service) {
  // Guest logins are answered from the writer, without holding a storage thread, so that
  // many gather in one commit. (User-data writes keep their thread: with reads beside them,
  // their tail is shorter when no more of them wait for the writer than there are threads.)
  const std::pair<std::string_view, MethodThen> answeredLater[] = {
      {wire::kLoginWithCustomId, &BackendService::loginWithCustomId},
  };
  // The method pointer is copied into the lambda as m, because the table is a local array that is
  // gone when install returns.
  for (const auto& [path, method] : answeredLater) {
    registerExactOnThen(
        router, service->work_.storage, http::verb::post, std::string(path),
        [service, m = method](const IncomingRequest& req, std::function<void(Outcome)> answer) {
          ((*service).*m)(req, std::move(answer));
        });
  }
  // These methods return their reply, so each one occupies its queue's thread until the store has
  // answered.
  const std::pair<std::string_view, Method> routes[] = {
      {wire::kLoginWithSocial, &BackendService::loginWithSocial},
      {wire::kLoginWithEmail, &BackendService::loginWithEmail},
      {wire::kRegister, &BackendService::registerAccount},
      {wire::kSendAccountRecoveryEmail, &BackendService::sendAccountRecoveryEmail},
      {wire::kLinkSocialAccount, &BackendService::linkSocialAccount},
      {wire::kUpdateDisplayName, &BackendService::updateDisplayName},
      {wire::kGetUserData, &BackendService::getUserData},
      {wire::kUpdateUserData, &BackendService::updateUserData},
      {wire::kGetFriendsList, &BackendService::getFriendsList},
      {wire::kAddFriend, &BackendService::addFriend},
      {wire::kRemoveFriend, &BackendService::removeFriend},
      {wire::kGetRealtimeToken, &BackendService::getRealtimeToken},
  };
  for (const auto& [path, method] : routes) {
    // Password hashing is slow on purpose, so these two methods get the password queue and cannot
    // hold up the storage threads. Another method that hashes has to be added to this condition.
    const bool hashesPasswords =
        method == &BackendService::loginWithEmail || method == &BackendService::registerAccount;
    registerExactOn(
        router, hashesPasswords ? service->work_.passwords : service->work_.storage,
        http::verb::post, std::string(path),
        [service, m = method](const IncomingRequest& req) { return ((*service).*m)(req); });
  }
}

// An empty result means the attempt is admitted; otherwise the Failure is the reply to send.
// Guest, social and e-mail logins, registrations and recovery mails all draw on the same allowance
// of an address. Callers ask only after the fields have passed their checks, so a malformed
// request uses up no attempt.
std::optional<Failure> BackendService::admitLogin(const IncomingRequest& req) {
  if (!addressLimiter_.tryAcquire(req.remoteAddress)) {
    serverLog().warn("login attempts from {} over the limit", req.remoteAddress);
    return fail(http::status::too_many_requests, errors::kRateLimited,
                "Too many attempts. Please wait a little and try again.");
  }
  return std::nullopt;
}

// Nothing is stored here. The session part, which holds only the ticket's hash, goes to a store
// call, while the ticket itself goes into the reply. Keeping the two steps apart lets the store
// create an account and its session together.
BackendService::IssuedTicket BackendService::issueTicket(const std::string& titleId) {
  IssuedTicket issued{randomSecret(32), {}};
  // With a lifetime of 3600 seconds, a ticket issued at 10000 expires at 13600.
  issued.session = NewSession{secretHash(issued.ticket), titleId,
                              clock_->nowSeconds() + options_.sessionLifetimeSeconds};
  return issued;
}

// The expiry is taken from the issued session rather than computed again, so the client is told
// exactly the time that was stored.
nlohmann::json BackendService::loginResult(const std::string& playFabId, const IssuedTicket& issued,
                                           bool newlyCreated) {
  return toJson(
      wire::LoginResult{playFabId, issued.ticket, newlyCreated, issued.session.expiresAt});
}

// For accounts that already exist by the time of the call. The session is stored before the reply
// is built, so a client never holds a ticket that the store has yet to learn of.
nlohmann::json BackendService::startSession(const std::string& playFabId,
                                            const std::string& titleId, bool newlyCreated) {
  const IssuedTicket issued = issueTicket(titleId);
  store_->createSession(issued.session.ticketHash, playFabId, titleId, issued.session.expiresAt,
                        clock_->nowSeconds());
  return loginResult(playFabId, issued, newlyCreated);
}

// Gives the caller's session or the 401 to send back. Methods that need a login call it before
// they decode the body, so a request without a valid session is refused whatever its body holds.
std::variant<Session, Failure> BackendService::authenticate(const IncomingRequest& req) {
  const std::string_view ticket = headerValue(req.http, wire::kSessionTicketHeader);
  if (ticket.empty()) {
    return fail(http::status::unauthorized, errors::kNotLoggedIn, "Please log in first.");
  }
  std::optional<Session> session;
  // A ticket of the wrong form skips the database and ends in the same reply as an unknown one.
  // The lookup goes by hash, since the ticket itself is not stored.
  if (isBearer(ticket)) session = store_->findSession(secretHash(ticket), clock_->nowSeconds());
  if (!session) {
    return fail(http::status::unauthorized, errors::kNotLoggedIn,
                "Your session has ended. Please log in again.");
  }
  return *session;
}

// The reply travels through answer instead of a return value, so every path must call it exactly
// once: a path without a call would leave the client waiting.
void BackendService::loginWithCustomId(const IncomingRequest& req, Answer answer) {
  auto decoded = decodeFlatBody<wire::LoginWithCustomIdRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return answer(*f);
  auto& r = std::get<wire::LoginWithCustomIdRequest>(decoded);
  if (!isTitleId(r.titleId)) return answer(invalidField("titleId"));
  if (!isCustomId(r.customId)) return answer(invalidField("customId"));
  if (auto f = admitLogin(req)) return answer(*f);

  // Answered by the writer once the account and the session have committed.
  auto issued = std::make_shared<const IssuedTicket>(issueTicket(r.titleId));
  // The callback may run after this method has returned, so it captures the shared ticket and the
  // answer but nothing that refers to req or to the decoded body. The store gets the session with
  // the hash, and the raw ticket waits in the callback until the outcome is known.
  store_->loginWithCustomIdThen(
      std::move(r.customId), r.createAccount, clock_->nowSeconds(), issued->session,
      [issued, answer = std::move(answer)](std::optional<AccountLogin> account,
                                           std::exception_ptr error) {
        // Tested before the account: after a failed write the account is empty too, and would
        // otherwise be reported as an unknown device id.
        if (error) return answer(couldNotComplete(error));
        if (!account) {
          return answer(fail(http::status::not_found, errors::kAccountNotFound,
                             "No account has this device id."));
        }
        if (account->newlyCreated)
          serverLog().info("account {} created for a device id", account->playFabId);
        answer(loginResult(account->playFabId, *issued, account->newlyCreated));
      });
}

// The social directory vouches for the user id, and the store then finds or creates the account
// linked to it. The client never names the social user itself; it only presents the access token.
Outcome BackendService::loginWithSocial(const IncomingRequest& req) {
  auto decoded = decodeFlatBody<wire::LoginWithSocialRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::LoginWithSocialRequest>(decoded);
  if (!isTitleId(r.titleId)) return invalidField("titleId");
  if (!isBearer(r.accessToken)) return invalidField("accessToken");
  if (auto f = admitLogin(req)) return *f;

  // Read once, so that the token check and the account's store call work with the same instant.
  const std::int64_t now = clock_->nowSeconds();
  auto grant = social_->verify(r.accessToken, now);
  if (!grant) {
    return fail(http::status::unauthorized, errors::kInvalidSocialToken,
                "The social network login is no longer valid. Please log in again.");
  }
  // Made before the account is known, because the store call takes the session along. If no
  // account is found, the ticket is simply dropped.
  const IssuedTicket issued = issueTicket(r.titleId);
  auto account = store_->loginWithSocial(grant->userId, r.createAccount, now, issued.session);
  if (!account) {
    return fail(http::status::not_found, errors::kAccountNotFound,
                "No account is linked to this social network account.");
  }
  if (account->newlyCreated)
    serverLog().info("account {} created for a social login", account->playFabId);
  return loginResult(account->playFabId, issued, account->newlyCreated);
}

// The checks run from cheap to costly: form, address allowance, backoff, database, and the
// password hash last. An unknown address and a wrong password go through the same steps and get
// the same reply, so the answer does not tell which of them it was.
Outcome BackendService::loginWithEmail(const IncomingRequest& req) {
  auto decoded = decodeBody<wire::LoginWithEmailRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::LoginWithEmailRequest>(decoded);
  if (!isTitleId(r.titleId)) return invalidField("titleId");
  // A wrong-looking address or password cannot match any account: same answer as a miss.
  const Failure wrong = fail(http::status::unauthorized, errors::kInvalidCredentials,
                             "Invalid email address or password.");
  // The upper limit keeps an oversized password from ever reaching the hash. The lower limit for
  // new passwords is not applied here; an empty one is simply wrong.
  if (!isEmail(r.email) || r.password.empty() || r.password.size() > kPasswordMax) return wrong;
  if (auto f = admitLogin(req)) return *f;

  const std::string accountKey = lowerAscii(r.email);
  // Asked before the lookup and the hash, so an attempt that must still wait costs neither.
  if (passwordBackoff_.waitFor(accountKey, req.remoteAddress) > 0) {
    return fail(http::status::too_many_requests, errors::kRateLimited,
                "Too many failed attempts. Please wait a little and try again.");
  }
  auto credentials = store_->findEmailLogin(r.email);
  bool ok = false;
  if (credentials) {
    ok = passwordMatches(credentials->passwordHash, r.password);
  } else {
    passwordMatches(decoyHash_, r.password);  // spends the same time; the result is moot
  }
  // Also reached when no account has the address, so failures for unknown addresses are counted
  // like those for real ones.
  if (!ok) {
    passwordBackoff_.recordFailure(accountKey, req.remoteAddress);
    serverLog().info("failed e-mail login from {}", req.remoteAddress);
    return wrong;
  }
  passwordBackoff_.recordSuccess(accountKey, req.remoteAddress);
  // credentials is set here, because ok can become true only in the branch that found them.
  return startSession(credentials->playFabId, r.titleId, false);
}

// Creates the account and logs it in at once, so the client needs no second request. The fields
// are checked before admitLogin, and the hash is made before the store is called, so no database
// work waits for the hashing.
Outcome BackendService::registerAccount(const IncomingRequest& req) {
  auto decoded = decodeBody<wire::RegisterRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::RegisterRequest>(decoded);
  if (!isTitleId(r.titleId)) return invalidField("titleId");
  if (!isEmail(r.email)) {
    return fail(http::status::bad_request, errors::kInvalidRequest, "Invalid email address.");
  }
  if (!isPassword(r.password)) {
    return fail(http::status::bad_request, errors::kInvalidRequest,
                "The password must have 6 to 100 characters.");
  }
  if (auto f = admitLogin(req)) return *f;

  auto hash = hashPassword(r.password);
  if (!hash) return busy();
  // There is no lookup beforehand to see whether the address is free: two registrations at the
  // same moment could both pass it. registerEmail decides, and an empty result means the address
  // is taken.
  auto id = store_->registerEmail(r.email, *hash, clock_->nowSeconds());
  if (!id) {
    return fail(http::status::conflict, errors::kEmailTaken, "Email address not available.");
  }
  serverLog().info("account {} registered with an e-mail address", *id);
  // A separate store call, made once the account exists; the true marks the login as that of a new
  // account.
  return startSession(*id, r.titleId, true);
}

Outcome BackendService::sendAccountRecoveryEmail(const IncomingRequest& req) {
  auto decoded = decodeBody<wire::SendAccountRecoveryEmailRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::SendAccountRecoveryEmailRequest>(decoded);
  if (!isTitleId(r.titleId)) return invalidField("titleId");
  if (!isEmail(r.email)) return invalidField("email");
  if (auto f = admitLogin(req)) return *f;

  const std::string subject = "Recover your Vornelle account";
  const std::string body =
      "Someone asked to recover the Vornelle account of this address. If that was you, "
      "reply to this mail from this address and we will help you set a new password.";
  // This only places the mail in the outbox; nothing is sent from here. A false result means that
  // no account has the address, and it becomes a 404.
  if (!store_->queueRecoveryMail(r.email, subject, body, clock_->nowSeconds())) {
    return fail(http::status::not_found, errors::kAccountNotFound,
                "Account with specified email doesn't exist.");
  }
  serverLog().info("account recovery mail to {} written to the outbox", r.email);
  return toJson(wire::EmptyResult{});
}

// Needs two proofs: the session ticket says which account is to be linked, and the access token
// says which social user. Neither id is taken from the request body.
Outcome BackendService::linkSocialAccount(const IncomingRequest& req) {
  auto session = authenticate(req);
  if (auto* f = std::get_if<Failure>(&session)) return *f;
  auto decoded = decodeBody<wire::LinkSocialAccountRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::LinkSocialAccountRequest>(decoded);
  if (!isBearer(r.accessToken)) return invalidField("accessToken");

  auto grant = social_->verify(r.accessToken, clock_->nowSeconds());
  if (!grant) {
    return fail(http::status::unauthorized, errors::kInvalidSocialToken,
                "The social network login is no longer valid. Please log in again.");
  }
  const auto& playFabId = std::get<Session>(session).playFabId;
  // forceLink is the client's wish to link even when the social user already belongs to another
  // account; without it that case ends in InUseElsewhere and a 409.
  switch (store_->linkSocial(playFabId, grant->userId, r.forceLink)) {
    case LinkOutcome::Linked:
      serverLog().info("account {} linked to a social account", playFabId);
      return toJson(wire::EmptyResult{});
    case LinkOutcome::InUseElsewhere:
      return fail(http::status::conflict, errors::kLinkInUse,
                  "This social network account is linked to another player.");
    // Possible although authenticate succeeded, since the account may disappear between the two
    // store calls.
    case LinkOutcome::NoAccount:
      break;
  }
  return fail(http::status::not_found, errors::kAccountNotFound, "The account does not exist.");
}

Outcome BackendService::updateDisplayName(const IncomingRequest& req) {
  auto session = authenticate(req);
  if (auto* f = std::get_if<Failure>(&session)) return *f;
  auto decoded = decodeBody<wire::UpdateDisplayNameRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::UpdateDisplayNameRequest>(decoded);
  if (!isDisplayName(r.displayName)) {
    return fail(http::status::bad_request, errors::kInvalidRequest,
                "A display name has 3 to 25 characters.");
  }
  const auto& s = std::get<Session>(session);
  // The title comes from the session, not the request, so a player can set a name only in the
  // title he logged in to. Names are compared within one title without regard to case: "Mira"
  // blocks "mira" there, but not in another title.
  if (store_->setDisplayName(s.titleId, s.playFabId, r.displayName) == NameOutcome::Taken) {
    return fail(http::status::conflict, errors::kNameNotAvailable, "Name not available.");
  }
  return toJson(wire::UpdateDisplayNameResult{r.displayName});
}

Outcome BackendService::getUserData(const IncomingRequest& req) {
  auto session = authenticate(req);
  if (auto* f = std::get_if<Failure>(&session)) return *f;
  auto decoded = decodeFlatBody<wire::GetUserDataRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::GetUserDataRequest>(decoded);
  const auto& own = std::get<Session>(session).playFabId;
  // An empty id means the caller's own data. It is filled in before the check and the comparison
  // below, so leaving it out and sending one's own id give the same owner's view.
  if (r.playFabId.empty()) r.playFabId = own;
  if (!isPlayerId(r.playFabId)) return invalidField("playFabId");

  // Visibility follows from who asks: the owner sees every record, anyone else only the public
  // ones. An account that exists but has no visible records gives an empty result, not the 404
  // below.
  auto records = store_->readUserData(
      r.playFabId, r.playFabId == own ? Visibility::OwnerView : Visibility::PublicOnly);
  if (!records) {
    return fail(http::status::not_found, errors::kAccountNotFound, "The player does not exist.");
  }
  wire::GetUserDataResult result{r.playFabId, {}};
  for (auto& [key, rec] : *records) {
    result.data.emplace(
        key, wire::UserDataRecord{std::move(rec.value), rec.updatedAt, std::move(rec.permission)});
  }
  return toJson(result);
}

Outcome BackendService::updateUserData(const IncomingRequest& req) {
  auto session = authenticate(req);
  if (auto* f = std::get_if<Failure>(&session)) return *f;
  auto decoded = decodeFlatBody<wire::UpdateUserDataRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::UpdateUserDataRequest>(decoded);
  // Writes and removals count together: 20 new values and 12 removals make 32 and pass, one more
  // removal is refused. A key that stands in both lists counts twice.
  if (r.data.size() + r.keysToRemove.size() > kKeysPerWriteMax) {
    return fail(http::status::bad_request, errors::kInvalidRequest,
                "One request may change at most 32 records.");
  }
  // All keys and values are checked before the store is called, so one bad entry refuses the whole
  // request and nothing of it is written.
  for (const auto& [key, value] : r.data) {
    if (!isRecordKey(key)) return invalidField("data key");
    if (!isRecordValue(value)) return invalidField("data value");
  }
  for (const auto& key : r.keysToRemove) {
    if (!isRecordKey(key)) return invalidField("keysToRemove");
  }
  // Compared exactly, so "public" is refused. The one permission goes to the store for the whole
  // request; records that need different ones take separate requests.
  if (r.permission != "Public" && r.permission != "Private") return invalidField("permission");

  const auto& playFabId = std::get<Session>(session).playFabId;
  // The limit on records goes along because only the store knows how many the account already has;
  // the number in this request alone cannot tell.
  auto written = store_->writeUserData(playFabId, r.data, r.keysToRemove, r.permission,
                                       clock_->nowSeconds(), kRecordsPerAccountMax);
  switch (written.outcome) {
    case WriteOutcome::Written:
      return toJson(wire::UpdateUserDataResult{written.dataVersion});
    case WriteOutcome::TooManyRecords:
      return fail(http::status::bad_request, errors::kTooManyRecords,
                  "An account may keep at most 256 records.");
    case WriteOutcome::NoAccount:
      break;
  }
  return fail(http::status::not_found, errors::kAccountNotFound, "The account does not exist.");
}

// Starts with the friends made in the game and, if asked, merges in the accounts linked to the
// caller's social friends. With game friends A and B and social friends B and C, the result is A,
// B with its social id, and C.
Outcome BackendService::getFriendsList(const IncomingRequest& req) {
  auto session = authenticate(req);
  if (auto* f = std::get_if<Failure>(&session)) return *f;
  auto decoded = decodeBody<wire::GetFriendsListRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  const auto& s = std::get<Session>(session);

  wire::GetFriendsListResult result;
  for (auto& row : store_->listFriends(s.playFabId, s.titleId)) {
    result.friends.push_back({std::move(row.playFabId), std::move(row.displayName), {}});
  }
  if (std::get<wire::GetFriendsListRequest>(decoded).includeSocialFriends) {
    // A caller without a linked social account still gets his game friends; this is not an error.
    if (auto socialId = store_->socialUserIdOf(s.playFabId); socialId) {
      for (auto& row : store_->accountsLinkedTo(social_->friendIds(*socialId), s.titleId)) {
        auto same = [&](const wire::FriendInfo& f) { return f.friendPlayFabId == row.playFabId; };
        auto it = std::find_if(result.friends.begin(), result.friends.end(), same);
        if (it != result.friends.end()) {
          // Already listed as a game friend: the entry gains its social id instead of appearing a
          // second time.
          it->socialUserId = row.socialUserId;
        } else if (row.playFabId != s.playFabId) {
          // The caller's own account is left out by the condition above. The row may be moved from
          // here because the search that reads its id has finished.
          result.friends.push_back(
              {std::move(row.playFabId), std::move(row.displayName), std::move(row.socialUserId)});
        }
      }
    }
  }
  return toJson(result);
}

// The friend is named by the client, the other side by the session, so nobody can add friends on
// another player's behalf.
Outcome BackendService::addFriend(const IncomingRequest& req) {
  auto session = authenticate(req);
  if (auto* f = std::get_if<Failure>(&session)) return *f;
  auto decoded = decodeBody<wire::FriendRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::FriendRequest>(decoded);
  if (!isPlayerId(r.friendPlayFabId)) return invalidField("friendPlayFabId");

  switch (store_->addFriend(std::get<Session>(session).playFabId, r.friendPlayFabId,
                            clock_->nowSeconds())) {
    case FriendOutcome::Done:
      return toJson(wire::EmptyResult{});
    case FriendOutcome::AlreadyFriends:
      return fail(http::status::conflict, errors::kAlreadyFriends, "You are already friends.");
    case FriendOutcome::Self:
      return fail(http::status::bad_request, errors::kInvalidRequest,
                  "You cannot add yourself as a friend.");
    // NotFriends is the outcome of a removal and is listed only so that the switch names every
    // case; without a default, a compiler can warn when an outcome is added.
    case FriendOutcome::NoSuchAccount:
    case FriendOutcome::NotFriends:
      break;
  }
  return fail(http::status::not_found, errors::kAccountNotFound, "The player does not exist.");
}

Outcome BackendService::removeFriend(const IncomingRequest& req) {
  auto session = authenticate(req);
  if (auto* f = std::get_if<Failure>(&session)) return *f;
  auto decoded = decodeBody<wire::FriendRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::FriendRequest>(decoded);
  if (!isPlayerId(r.friendPlayFabId)) return invalidField("friendPlayFabId");

  // Every outcome other than Done gets the same 404, so an unknown player and one who is no friend
  // look alike to the client.
  if (store_->removeFriend(std::get<Session>(session).playFabId, r.friendPlayFabId) !=
      FriendOutcome::Done) {
    return fail(http::status::not_found, errors::kNotFriends, "This player is not your friend.");
  }
  return toJson(wire::EmptyResult{});
}

// Trades a backend session for a signed token that the realtime and chat services accept. Nothing
// is written to the store; the token carries the player, the application and the expiry itself.
Outcome BackendService::getRealtimeToken(const IncomingRequest& req) {
  auto session = authenticate(req);
  if (auto* f = std::get_if<Failure>(&session)) return *f;
  auto decoded = decodeBody<wire::GetRealtimeTokenRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::GetRealtimeTokenRequest>(decoded);
  if (!isApplicationId(r.applicationId)) return invalidField("applicationId");

  // Computed once and used for both the signed claim and the reply, so the two cannot differ. With
  // a lifetime of 600 seconds, a token made at 10000 states 10600 in both places.
  const std::int64_t expiresAt = clock_->nowSeconds() + options_.realtimeTokenLifetimeSeconds;
  TokenClaims claims{std::get<Session>(session).playFabId, r.applicationId, expiresAt};
  return toJson(wire::GetRealtimeTokenResult{realtimeSigner_.sign(claims), expiresAt});
}

}  // namespace vn::server::backend
