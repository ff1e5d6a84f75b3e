/*
 * Answers the HTTP requests of a small social network, from signing in to friends, invitations,
 * shares and pictures. Handlers that act for a signed-in person first turn the request's token
 * into a grant through bearer(), then check the input, then ask the store, and return JSON or a
 * Failure. Tokens come from login(), which stores a hash and gives the token itself to the client;
 * verify() hashes what comes back to find the grant again. install() ties the handlers to their
 * routes and chooses the threads they run on.
 */
#include "services/backend/SocialService.h"

#include <algorithm>
#include <charconv>

#include "protocol/SocialMessages.h"
#include "services/backend/Picture.h"
#include "services/backend/Validation.h"
#include "services/common/Log.h"
#include "services/common/Secrets.h"

namespace vn::server::social {

namespace wire = vn::protocol::social;
namespace errors = vn::protocol::social::errors;
using backend::isBearer;
using backend::isFreeText;
using backend::isPersonId;
using backend::isPersonName;

namespace {

Failure fail(http::status status, std::string_view code, std::string message) {
  return Failure{status, std::string(code), std::move(message)};
}

Failure tooMany() {
  return fail(http::status::too_many_requests, "rate_limited",
              "Too many attempts. Please wait a little and try again.");
}

bool hasPermission(const TokenGrant& grant, std::string_view permission) {
  return std::find(grant.permissions.begin(), grant.permissions.end(), permission) !=
         grant.permissions.end();
}

// The address a client reached us at, for absolute picture addresses; a Host header that
// does not look like host[:port] falls back to loopback.
std::string baseUrl(const IncomingRequest& req) {
  std::string_view host = headerValue(req.http, "Host");
  // The host is pasted into a URL, so only the characters of host names, IPv4 addresses, bracketed
  // IPv6 addresses and a port are let through.
  const bool plausible =
      !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
               c == '[' || c == ']';
      });
  return "http://" + std::string(plausible ? host : "127.0.0.1");
}

// Returns 0 when the key is absent or no number follows it, because from_chars leaves v alone when
// it fails; pictureJson() takes 0 as "no size asked for". In "picture.width(200)" the key "width("
// is found at 8 and is 6 long, so reading starts at 14 and stops at the closing parenthesis.
int parseSize(std::string_view field, std::string_view key) {
  // "picture.width(200).height(200)": the number after "width(" or "height(".
  const auto at = field.find(key);
  if (at == std::string_view::npos) return 0;
  const char* begin = field.data() + at + key.size();
  int v = 0;
  std::from_chars(begin, field.data() + field.size(), v);
  return v;
}

nlohmann::json pictureJson(const IncomingRequest& req, const std::string& id, int size) {
  // Zero or less selects the default size and any other value is brought into the allowed range.
  // The URL, width and height all use the resulting number, so they agree with each other.
  size = size <= 0 ? kPictureSizeDefault : std::clamp(size, kPictureSizeMin, kPictureSizeMax);
  return {
      {"data",
       {{"url", baseUrl(req) + std::string(wire::kPicture) + id + "?size=" + std::to_string(size)},
        {"width", size},
        {"height", size},
        {"is_silhouette", false}}}};
}

// The person's fields that `fields` names (default: id and name).
nlohmann::json personJson(const IncomingRequest& req, const Person& p, std::string_view fields,
                          bool mayReadEmail) {
  if (fields.empty()) fields = "id,name";
  // The id is part of the answer whichever fields were asked for.
  nlohmann::json out = {{"id", p.id}};
  int depth = 0;
  std::size_t start = 0;
  // Split at commas outside parentheses.
  for (std::size_t i = 0; i <= fields.size(); ++i) {
    // The loop runs one step past the end so that the last field is cut like one followed by a
    // comma; the size tests keep that extra step from reading beyond the text. For "id,name", i =
    // 2 cuts "id" and i = 7 cuts "name". Commas inside parentheses belong to the field.
    if (i < fields.size() && fields[i] == '(') ++depth;
    if (i < fields.size() && fields[i] == ')') --depth;
    if (i < fields.size() && (fields[i] != ',' || depth > 0)) continue;
    const std::string_view field = fields.substr(start, i - start);
    start = i + 1;
    if (field == "name") out["name"] = p.name;
    // Without the permission the field is left out silently; the request does not fail.
    if (field == "email" && mayReadEmail) out["email"] = p.email;
    if (field.starts_with("picture")) {
      const int w = parseSize(field, "width(");
      const int h = parseSize(field, "height(");
      // Pictures are square, so the larger of the two sides counts: width(100).height(200) asks
      // for 200. A side that was not named is 0 and loses.
      out["picture"] = pictureJson(req, p.id, std::max(w, h));
    }
  }
  return out;
}

}  // namespace

// The limiters take the member clock_ because the parameter has already been moved from. Members
// are initialised in the order of their declaration, so clock_ must stay declared before both of
// them.
SocialService::SocialService(std::shared_ptr<SocialStore> store, std::shared_ptr<const Clock> clock,
                             OffThreadWork work)
    : store_(std::move(store)),
      clock_(std::move(clock)),
      addressLimiter_(kSignInsPerAddress, clock_),
      passwordBackoff_(kSignInBackoff, clock_),
      work_(std::move(work)) {}

// Each handler holds its own shared_ptr to the service, which keeps the service alive for as long
// as the handlers exist.
void SocialService::install(Router& router, std::shared_ptr<SocialService> service) {
  using Method = Outcome (SocialService::*)(const IncomingRequest&);
  const std::tuple<http::verb, std::string_view, Method> routes[] = {
      {http::verb::get, wire::kAccounts, &SocialService::listAccounts},
      {http::verb::post, wire::kAccounts, &SocialService::createAccount},
      {http::verb::post, wire::kLogin, &SocialService::login},
      {http::verb::get, wire::kMe, &SocialService::me},
      {http::verb::get, wire::kMyFriends, &SocialService::myFriends},
      {http::verb::get, wire::kInvitableFriends, &SocialService::invitableFriends},
      {http::verb::post, wire::kAddFriend, &SocialService::addFriend},
      {http::verb::post, wire::kAppRequests, &SocialService::appRequests},
      {http::verb::post, wire::kShares, &SocialService::share},
  };
  for (const auto& [verb, path, method] : routes) {
    // Hashing a password is slow on purpose. Giving these two routes their own threads keeps a
    // burst of sign-ins from holding up the storage requests; a new handler that hashes belongs in
    // this test too.
    const bool hashesPasswords =
        method == &SocialService::login || method == &SocialService::createAccount;
    // The method pointer is copied into the lambda, since the handler outlives this round of the
    // loop.
    registerExactOn(router, hashesPasswords ? service->work_.passwords : service->work_.storage,
                    verb, std::string(path), [service, m = method](const IncomingRequest& req) {
                      return ((*service).*m)(req);
                    });
  }
  // Pictures are registered apart from the table because picture() builds a whole HttpResponse
  // instead of an Outcome, and the person's id is the rest of the path. With no storage threads
  // the handler runs inline.
  if (auto storage = service->work_.storage) {
    router.registerHttpAsync(
        http::verb::get, std::string(wire::kPicture),
        [service, storage](const IncomingRequest& req, HttpReply done) {
          storage->submit(req, std::move(done),
                          [service](const IncomingRequest& r) { return service->picture(r); });
        });
  } else {
    router.registerHttp(http::verb::get, std::string(wire::kPicture),
                        [service](const IncomingRequest& req) { return service->picture(req); });
  }
}

// The form of the token is checked first, so malformed text costs no store lookup. The lookup uses
// the hash, because that is what login() recorded; the current time goes along for the expiry.
std::optional<TokenGrant> SocialService::verify(std::string_view accessToken, std::int64_t now) {
  if (!isBearer(accessToken)) return std::nullopt;
  return store_->findToken(secretHash(accessToken), now);
}

std::vector<std::string> SocialService::friendIds(std::string_view userId) {
  std::vector<std::string> ids;
  for (const auto& p : store_->friendsOf(userId)) ids.push_back(p.id);
  return ids;
}

// The Authorization header wins over the access_token query parameter, which is read when the
// header is missing or uses another scheme. If neither gives a token, the empty string goes
// through verify() as well, so every refusal ends in the same answer.
std::variant<TokenGrant, Failure> SocialService::bearer(const IncomingRequest& req) {
  std::string token;
  const std::string_view auth = headerValue(req.http, "Authorization");
  if (auth.starts_with("Bearer ")) {
    // Skips the seven characters of "Bearer ", including the space.
    token = auth.substr(7);
  } else if (auto q = queryParam(req.query, "access_token")) {
    token = *q;
  }
  auto grant = verify(token, clock_->nowSeconds());
  if (!grant) {
    return fail(http::status::unauthorized, errors::kInvalidToken,
                "The access token is missing, expired or not valid.");
  }
  return *grant;
}

Outcome SocialService::listAccounts(const IncomingRequest&) {
  wire::AccountList list;
  // people() returns its own list, which lives until the loop ends, so the strings can be moved
  // out of it. The email address is not passed on.
  for (auto& p : store_->people()) list.data.push_back({std::move(p.id), std::move(p.name)});
  return nlohmann::json(list);
}

Outcome SocialService::createAccount(const IncomingRequest& req) {
  auto decoded = decodeBody<wire::CreateAccountRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::CreateAccountRequest>(decoded);
  // Counted once the body has been decoded but before its values are checked, so a refused name or
  // password also uses up one of the address's attempts. login() draws on the same limiter.
  if (!addressLimiter_.tryAcquire(req.remoteAddress)) return tooMany();
  if (!isPersonName(r.name)) {
    return fail(http::status::bad_request, errors::kInvalidRequest,
                "A name has 1 to 64 characters.");
  }
  // The lower bound applies to new passwords; login() only turns away empty and overlong ones.
  if (r.password.size() < kPasswordMin || !backend::isPassword(r.password)) {
    return fail(http::status::bad_request, errors::kInvalidRequest,
                "The password must have 6 to 100 characters.");
  }
  auto hash = hashPassword(r.password);
  // No hash means nothing has been stored yet, so the client can simply send the same request
  // again.
  if (!hash) {
    return fail(http::status::service_unavailable, "internal",
                "The server is busy. Please try again.");
  }
  Person p = store_->createPerson(r.name, *hash, clock_->nowSeconds());
  return nlohmann::json(wire::SocialAccount{p.id, p.name});
}

// The checks run from cheap to costly: form and length first, then the store, then the wait after
// failures, and the password hash last. A token is made only after all of them have passed.
Outcome SocialService::login(const IncomingRequest& req) {
  auto decoded = decodeBody<wire::LoginRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::LoginRequest>(decoded);
  if (!addressLimiter_.tryAcquire(req.remoteAddress)) return tooMany();
  if (!isPersonId(r.userId)) {
    return fail(http::status::bad_request, errors::kInvalidRequest, "The user id is not valid.");
  }
  const Failure wrong = fail(http::status::unauthorized, errors::kInvalidCredentials,
                             "The user id or password is not right.");
  // A password of such a length is answered before any hashing and does not count as a failure for
  // the backoff.
  if (r.password.empty() || r.password.size() > backend::kPasswordMax) return wrong;
  if (r.permissions.empty()) r.permissions = {std::string(wire::kPublicProfile)};
  for (const auto& p : r.permissions) {
    if (p != wire::kPublicProfile && p != wire::kEmailPermission) {
      return fail(http::status::bad_request, errors::kInvalidRequest,
                  "Only public_profile and email can be granted.");
    }
  }
  // unique() drops only neighbouring duplicates, so the list must be sorted first: email,
  // public_profile, email becomes email, public_profile.
  std::sort(r.permissions.begin(), r.permissions.end());
  r.permissions.erase(std::unique(r.permissions.begin(), r.permissions.end()), r.permissions.end());
  // No value means there is no such person. Someone who cannot sign in has an empty hash, which
  // passes this test and goes on to the comparison below.
  const auto passwordHash = store_->passwordHashOf(r.userId);
  if (!passwordHash) {
    return fail(http::status::not_found, errors::kUserNotFound, "No such person.");
  }
  // Asked before the comparison, so a pair that has to wait costs no hashing. Nine failures are
  // free; the tenth starts a wait of 30 seconds.
  if (passwordBackoff_.waitFor(r.userId, req.remoteAddress) > 0) {
    return fail(http::status::too_many_requests, errors::kRateLimited,
                "Too many failed attempts. Please wait a little and try again.");
  }
  if (!passwordMatches(*passwordHash, r.password)) {
    passwordBackoff_.recordFailure(r.userId, req.remoteAddress);
    serverLog().info("failed social sign-in from {}", req.remoteAddress);
    return wrong;
  }
  // The policy counts wrong passwords in a row, so a right one has to be reported too.
  passwordBackoff_.recordSuccess(r.userId, req.remoteAddress);
  const std::string token = randomSecret(32);
  // The grant runs for 60 days, 5,184,000 seconds from now. Only the hash of the token reaches the
  // store, so the reply below is the one place where the token itself can be had.
  TokenGrant grant{r.userId, r.permissions, clock_->nowSeconds() + kAccessTokenLifetimeSeconds};
  store_->grantToken(secretHash(token), grant);
  serverLog().info("social login of person {}", r.userId);
  return nlohmann::json(wire::AccessToken{token, grant.userId, grant.permissions, grant.expiresAt});
}

Outcome SocialService::me(const IncomingRequest& req) {
  auto grant = bearer(req);
  if (auto* f = std::get_if<Failure>(&grant)) return *f;
  const auto& g = std::get<TokenGrant>(grant);
  auto person = store_->person(g.userId);
  // A valid token does not prove that the person can still be read, so this case has its own
  // answer.
  if (!person) return fail(http::status::not_found, errors::kUserNotFound, "No such person.");
  const std::string fields = queryParam(req.query, "fields").value_or("");
  if (fields.size() > 200) {
    return fail(http::status::bad_request, errors::kInvalidRequest, "Too many fields.");
  }
  return personJson(req, *person, fields, hasPermission(g, wire::kEmailPermission));
}

// Lists the friends who use the game. invitableFriends() lists the others, so a friend appears in
// one of the two lists and moves from one to the other at the first login.
Outcome SocialService::myFriends(const IncomingRequest& req) {
  auto grant = bearer(req);
  if (auto* f = std::get_if<Failure>(&grant)) return *f;
  nlohmann::json data = nlohmann::json::array();
  for (const auto& p : store_->friendsOf(std::get<TokenGrant>(grant).userId)) {
    if (p.usesApp) data.push_back({{"id", p.id}, {"name", p.name}});
  }
  // Taken before data is moved into the answer, as the moved-from array no longer has its size.
  const auto count = data.size();
  return nlohmann::json{{"data", std::move(data)}, {"summary", {{"total_count", count}}}};
}

Outcome SocialService::invitableFriends(const IncomingRequest& req) {
  auto grant = bearer(req);
  if (auto* f = std::get_if<Failure>(&grant)) return *f;
  const std::string fields = queryParam(req.query, "fields").value_or("id,name,picture");
  if (fields.size() > 200) {
    return fail(http::status::bad_request, errors::kInvalidRequest, "Too many fields.");
  }
  nlohmann::json data = nlohmann::json::array();
  for (const auto& p : store_->friendsOf(std::get<TokenGrant>(grant).userId)) {
    // The email permission covers the signed-in person alone, so a friend's address stays out even
    // when the fields ask for it.
    if (!p.usesApp) data.push_back(personJson(req, p, fields, false));
  }
  return nlohmann::json{{"data", std::move(data)}};
}

Outcome SocialService::addFriend(const IncomingRequest& req) {
  auto grant = bearer(req);
  if (auto* f = std::get_if<Failure>(&grant)) return *f;
  auto decoded = decodeBody<wire::AddFriendRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::AddFriendRequest>(decoded);
  if (!isPersonId(r.friendUserId)) {
    return fail(http::status::bad_request, errors::kInvalidRequest,
                "The friend's id is not valid.");
  }
  // There is no default case, so a compiler can warn when an outcome is added. NoSuchPerson leaves
  // the switch for the not-found answer below.
  switch (store_->befriend(std::get<TokenGrant>(grant).userId, r.friendUserId)) {
    case FriendOutcome::Added:
      return nlohmann::json::object();
    case FriendOutcome::AlreadyFriends:
      return fail(http::status::conflict, errors::kAlreadyFriends, "You are already friends.");
    case FriendOutcome::Self:
      return fail(http::status::bad_request, errors::kInvalidRequest,
                  "You cannot befriend yourself.");
    case FriendOutcome::NoSuchPerson:
      break;
  }
  return fail(http::status::not_found, errors::kUserNotFound, "No such person.");
}

Outcome SocialService::appRequests(const IncomingRequest& req) {
  auto grant = bearer(req);
  if (auto* f = std::get_if<Failure>(&grant)) return *f;
  auto decoded = decodeBody<wire::AppRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::AppRequest>(decoded);
  if (r.to.empty() || r.to.size() > backend::kRecipientsMax ||
      !std::all_of(r.to.begin(), r.to.end(), [](const auto& id) { return isPersonId(id); })) {
    return fail(http::status::bad_request, errors::kInvalidRequest,
                "An invitation goes to 1 to 50 people.");
  }
  if (!isFreeText(r.message, backend::kMessageMax)) {
    return fail(http::status::bad_request, errors::kInvalidRequest, "The message is too long.");
  }
  // One unknown recipient makes the store return nothing, and the whole invitation is answered as
  // not found.
  auto recorded = store_->recordAppRequest(std::get<TokenGrant>(grant).userId, r.to, r.message,
                                           clock_->nowSeconds());
  if (!recorded) return fail(http::status::not_found, errors::kUserNotFound, "No such person.");
  // The reply repeats every recipient and names apart those who were never invited by this person
  // before, since the reward depends on them.
  return nlohmann::json(
      wire::AppRequestResult{std::to_string(recorded->id), r.to, recorded->firstInvited});
}

Outcome SocialService::share(const IncomingRequest& req) {
  auto grant = bearer(req);
  if (auto* f = std::get_if<Failure>(&grant)) return *f;
  auto decoded = decodeBody<wire::ShareRequest>(req);
  if (auto* f = std::get_if<Failure>(&decoded)) return *f;
  auto& r = std::get<wire::ShareRequest>(decoded);
  if (r.link.empty() || !isFreeText(r.link, backend::kLinkMax) ||
      !isFreeText(r.quote, backend::kMessageMax)) {
    return fail(http::status::bad_request, errors::kInvalidRequest,
                "The link or text is too long.");
  }
  const auto& userId = std::get<TokenGrant>(grant).userId;
  const auto id = store_->recordShare(userId, r.link, r.quote, clock_->nowSeconds());
  // The id of a post joins the person and the share: share 7 of person 123456789012345 is
  // "123456789012345_7".
  return nlohmann::json(wire::ShareResult{userId + "_" + std::to_string(id)});
}

HttpResponse SocialService::picture(const IncomingRequest& req) {
  // Needs a path that begins with the route's prefix. The id is a view into the request's path and
  // is valid only while the request is.
  const std::string_view id = req.path.substr(wire::kPicture.size());
  if (!isPersonId(id) || !store_->person(id)) {
    return errorResponse(req.http, http::status::not_found, std::string(errors::kUserNotFound),
                         "No such person.");
  }
  int size = kPictureSizeDefault;
  if (auto s = queryParam(req.query, "size")) {
    // Text that is not a number leaves size unchanged, so "?size=abc" gives the default picture.
    std::from_chars(s->data(), s->data() + s->size(), size);
  }
  HttpResponse res{http::status::ok, req.http.version()};
  res.set(http::field::server, "vornelle-server");
  res.set(http::field::content_type, "image/bmp");
  res.set(http::field::cache_control, "max-age=86400");
  res.keep_alive(req.http.keep_alive());
  res.body() = profilePictureBmp(id, size);
  // Works out the Content-Length from the body, so it must come after the body is set.
  res.prepare_payload();
  return res;
}

}  // namespace vn::server::social
