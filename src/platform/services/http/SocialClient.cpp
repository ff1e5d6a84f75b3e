/*
 * Turns calls on the social network into HTTP requests through one ServiceConnection and turns the
 * JSON answers into the Social types. Nothing waits: a call returns at once, and its outcome comes
 * later from the connection's frame hook, also when the client refuses the query itself. A
 * successful login stores the access token, and graph reads, the friends list, invitations and
 * shares add it as a bearer header, so a login has to finish before those go out as that person. A
 * typed answer passes through ServiceConnection::Decoding first, so a body that does not decode
 * ends in the failure callback.
 */
#include "platform/services/http/SocialClient.h"

#include <algorithm>

#include "protocol/SocialMessages.h"

namespace vn {
namespace wire = protocol::social;

namespace {

// Keeps the order of the answer and copies just the id and the name.
std::vector<SocialPerson> PeopleOf(const std::vector<wire::SocialAccount>& accounts) {
  std::vector<SocialPerson> people;
  people.reserve(accounts.size());
  for (const auto& a : accounts) people.push_back({a.id, a.name});
  return people;
}

// Characters of a graph path and query as the game writes them; anything else (spaces, line
// breaks, '#', '%') could change what is asked or where.
bool IsGraphQuery(std::string_view query) {
  // An empty query and one above the length limit are refused before its characters are looked at.
  if (query.empty() || query.size() > SocialClient::kMaxGraphQueryLength) return false;
  // The prefix must end at a boundary: "me", "me?fields=name" and "me/friends" pass, while "menu"
  // and "men/friends" do not.
  if (!(query == "me" || query.starts_with("me?") || query.starts_with("me/"))) return false;
  // Single dots are needed, as in "picture.width(200)", but two in a row could climb out of the
  // "me" path.
  if (query.find("..") != std::string_view::npos) return false;
  return std::all_of(query.begin(), query.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_.,()=&/?-").find(c) != std::string_view::npos;
  });
}

// The answer of /me/friends: {"data": [...], "summary": {...}}.
struct FriendsAnswer {
  std::vector<wire::SocialAccount> data;
};
// nlohmann::json finds this by argument-dependent lookup when Decoding asks for a FriendsAnswer,
// so it must stay in the same namespace as the struct. The summary is not read.
void from_json(const nlohmann::json& j, FriendsAnswer& v) {
  protocol::requireObject(j);
  protocol::readRequired(j, "data", v.data);
}

}  // namespace

const std::vector<std::string>& SocialClient::DefaultReadPermissions() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<std::string> permissions{std::string(wire::kPublicProfile),
                                                    std::string(wire::kEmailPermission)};
  return permissions;
}

SocialClient::SocialClient(std::string socialUrl, World& world)
    : service_(std::move(socialUrl), "Social network", world) {}

net::HttpHeaders SocialClient::Authorization() const {
  // Without a token the network answers invalid_token, as for an expired one.
  if (!token_) return {};
  // Read when a request is made: a LogOut or a new login does not change the header of requests
  // already on their way.
  return {{"Authorization", "Bearer " + token_->tokenString}};
}

void SocialClient::GetPeople(std::function<void(const std::vector<SocialPerson>&)> onSuccess,
                             ErrorCallback onFailure) {
  // Goes out without a token, since this list is needed before anyone has signed in. The failure
  // callback is handed over twice, once for a body that does not decode and once for a request
  // that fails; a single answer reaches just one of the two.
  service_.Get(wire::kAccounts, {},
               ServiceConnection::Decoding<wire::AccountList>(
                   [onSuccess = std::move(onSuccess)](const wire::AccountList& list) {
                     if (onSuccess) onSuccess(PeopleOf(list.data));
                   },
                   onFailure),
               onFailure);
}

void SocialClient::LogInWithReadPermissions(std::string userId, std::string password,
                                            std::vector<std::string> permissions,
                                            std::function<void(const SocialAccessToken&)> onSuccess,
                                            ErrorCallback onFailure) {
  service_.PostJson(
      wire::kLogin, wire::LoginRequest{std::move(userId), std::move(permissions), std::move(password)}, {},
      ServiceConnection::Decoding<wire::AccessToken>(
          [this, onSuccess = std::move(onSuccess)](const wire::AccessToken& t) {
            // The token is stored before the callback runs, so CurrentAccessToken already answers
            // the new one inside it. A failed login does not come here and leaves an earlier token
            // in place.
            token_ = SocialAccessToken{t.accessToken, t.userId, t.permissions, t.expiresAt};
            if (onSuccess) onSuccess(*token_);
          },
          onFailure),
      onFailure);
}

void SocialClient::GraphGet(std::string_view query,
                            std::function<void(const std::string&)> onSuccess,
                            ErrorCallback onFailure) {
  while (query.starts_with('/')) query.remove_prefix(1);
  // Leading slashes are gone by now, so "/me?fields=name" and "me?fields=name" are checked and
  // sent alike.
  if (!IsGraphQuery(query)) {
    // Refuse queues the failure for the next frame, so the caller's callback does not run inside
    // this call.
    service_.Refuse({std::string(wire::errors::kInvalidRequest),
                     "The social network cannot answer that request.", "graph query refused"},
                    std::move(onFailure));
    return;
  }
  // The connection drops the first path segment again, because its base address already ends with
  // it: "/social/me?fields=name" becomes the base plus "/me?fields=name". The body goes to the
  // caller undecoded.
  service_.Get("/social/" + std::string(query), Authorization(), std::move(onSuccess),
               std::move(onFailure));
}

void SocialClient::GetFriendsWhoPlay(
    std::function<void(const std::vector<SocialPerson>&)> onSuccess, ErrorCallback onFailure) {
  service_.Get(wire::kMyFriends, Authorization(),
               ServiceConnection::Decoding<FriendsAnswer>(
                   [onSuccess = std::move(onSuccess)](const FriendsAnswer& answer) {
                     if (onSuccess) onSuccess(PeopleOf(answer.data));
                   },
                   onFailure),
               onFailure);
}

void SocialClient::AppRequest(std::vector<std::string> to, std::string message,
                              std::function<void(const SocialAppRequestResult&)> onSuccess,
                              ErrorCallback onFailure) {
  service_.PostJson(wire::kAppRequests, wire::AppRequest{std::move(to), std::move(message)},
                    Authorization(),
                    ServiceConnection::Decoding<wire::AppRequestResult>(
                        [onSuccess = std::move(onSuccess)](const wire::AppRequestResult& r) {
                          if (onSuccess) onSuccess(SocialAppRequestResult{r.request, r.to, r.firstInvited});
                        },
                        onFailure),
                    onFailure);
}

void SocialClient::ShareLink(std::string link, std::string quote,
                             std::function<void(const std::string&)> onSuccess,
                             ErrorCallback onFailure) {
  service_.PostJson(wire::kShares, wire::ShareRequest{std::move(link), std::move(quote)},
                    Authorization(),
                    ServiceConnection::Decoding<wire::ShareResult>(
                        [onSuccess = std::move(onSuccess)](const wire::ShareResult& r) {
                          if (onSuccess) onSuccess(r.postId);
                        },
                        onFailure),
                    onFailure);
}

}  // namespace vn
