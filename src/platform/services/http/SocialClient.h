#pragma once
// The social network as the game uses it, over HTTP to the server's stand-in: sign in as
// one of its people with read permissions, the current access token, graph reads as that
// person, app invitations and link shares. Answers arrive on the main thread at the start of
// a frame of the world the client was made in, as one call of the success or failure
// callback; failures carry the stand-in's stable codes or kTransportError.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/World.h"
#include "platform/services/BackendClient.h"
#include "platform/services/http/ServiceConnection.h"

namespace vn {

struct SocialPerson {
  std::string id;
  std::string name;
};

struct SocialAccessToken {
  std::string tokenString;  // never logged
  std::string userId;
  std::vector<std::string> permissions;
  std::int64_t expiresAt = 0;  // seconds since the Unix epoch
};

struct SocialAppRequestResult {
  std::string requestId;
  std::vector<std::string> to;
  // Recipients invited for the first time by this person (the network's own record).
  std::vector<std::string> firstInvited;
};

// Callbacks belong to the caller, who guards them with a LifeToken where they may outlive
// what they touch; destroying the client drops every pending answer.
class SocialClient {
 public:
  // The read permissions the game asks for at login.
  static const std::vector<std::string>& DefaultReadPermissions();
  // Longest graph path and query the client sends.
  static constexpr std::size_t kMaxGraphQueryLength = 1000;

  // `socialUrl` is Endpoints::social() ("http://HOST:PORT/social").
  explicit SocialClient(std::string socialUrl, World& world = World::Current());

  // Everyone who can sign in (the sign-in window lists them).
  void GetPeople(std::function<void(const std::vector<SocialPerson>&)> onSuccess,
                 ErrorCallback onFailure);
  // Signs in as that person with their password; on success the token is the current
  // access token. A wrong password answers "invalid_credentials".
  void LogInWithReadPermissions(std::string userId, std::string password,
                                std::vector<std::string> permissions,
                                std::function<void(const SocialAccessToken&)> onSuccess,
                                ErrorCallback onFailure);
  // The token of the last successful login; nothing before one or after LogOut.
  const std::optional<SocialAccessToken>& CurrentAccessToken() const { return token_; }
  bool IsLoggedIn() const { return token_.has_value(); }
  void LogOut() { token_.reset(); }

  // A graph GET as the current person: "me?fields=name",
  // "/me?fields=picture.width(200).height(200)", "/me/invitable_friends?fields=id,name".
  // Answers the raw JSON text. Only the person's own graph ("me...") is read; anything else
  // is refused as invalid_request without a request.
  void GraphGet(std::string_view query, std::function<void(const std::string&)> onSuccess,
                ErrorCallback onFailure);
  // The person's friends who use the game.
  void GetFriendsWhoPlay(std::function<void(const std::vector<SocialPerson>&)> onSuccess,
                         ErrorCallback onFailure);
  // The app invitation to friends, recorded by the network.
  void AppRequest(std::vector<std::string> to, std::string message,
                  std::function<void(const SocialAppRequestResult&)> onSuccess,
                  ErrorCallback onFailure);
  // A link share on the person's page; answers the post id.
  void ShareLink(std::string link, std::string quote,
                 std::function<void(const std::string&)> onSuccess, ErrorCallback onFailure);

  // Cancels every pending call: none of their callbacks runs.
  void CancelAll() { service_.CancelAll(); }
  std::size_t pendingCalls() const { return service_.pending(); }

 private:
  net::HttpHeaders Authorization() const;

  ServiceConnection service_;
  std::optional<SocialAccessToken> token_;
};

}  // namespace vn
