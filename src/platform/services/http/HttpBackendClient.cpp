/*
 * Turns each backend operation into one JSON POST and its answer into a typed callback. The public
 * methods fill a wire request and pass it to Login, which sends no ticket and stores the session
 * from the answer, or to Call, which adds the stored ticket. CallDone is Call for operations whose
 * answer carries nothing the caller needs. The title id is copied into the login, registration and
 * recovery requests as they are built, so SetTitleId comes before them.
 */
#include "platform/services/http/HttpBackendClient.h"

#include "protocol/BackendMessages.h"

namespace vn {
namespace wire = protocol::backend;

HttpBackendClient::HttpBackendClient(std::string backendUrl, World& world)
    : service_(std::move(backendUrl), "Backend", world) {}

// Affects only requests built afterwards; those already pending carry the earlier id.
void HttpBackendClient::SetTitleId(std::string titleId) { titleId_ = std::move(titleId); }

// Clears the local session only: nothing is sent to the service, and pending calls go on with the
// ticket they were sent with. CancelAll is what drops their answers.
void HttpBackendClient::SignOut() {
  ticket_.clear();
  playerId_.clear();
}

// Sends no headers, so a ticket from an earlier login does not go along, and a failed login leaves
// the current session as it was. onFailure is copied to both places that can fail: the decoding of
// the answer and the request itself.
void HttpBackendClient::Login(std::string_view path, const nlohmann::json& body,
                              std::function<void(const LoginResult&)> onSuccess,
                              ErrorCallback onFailure) {
  // The session changes when the answer is delivered, so calls made before it keep theirs.
  service_.PostJson(path, body, {},
                    ServiceConnection::Decoding<wire::LoginResult>(
                        [this, onSuccess = std::move(onSuccess)](const wire::LoginResult& r) {
                          // The session is stored before the caller is told, so onSuccess can make
                          // calls that already carry the new ticket. Nothing touches the client
                          // after onSuccess, which may destroy it.
                          ticket_ = r.sessionTicket;
                          playerId_ = r.playFabId;
                          if (onSuccess) onSuccess(LoginResult{r.playFabId, r.newlyCreated});
                        },
                        onFailure),
                    onFailure);
}

// The ticket is read when the call is made, not when it is answered, so a later login or SignOut
// does not change a request already under way.
void HttpBackendClient::Call(std::string_view path, const nlohmann::json& body,
                             ServiceConnection::BodyCallback onSuccess, ErrorCallback onFailure) {
  net::HttpHeaders headers;
  // Without a ticket the service answers not_logged_in, as for an expired one.
  if (!ticket_.empty()) headers.emplace_back(wire::kSessionTicketHeader, ticket_);
  service_.PostJson(path, body, std::move(headers), std::move(onSuccess), std::move(onFailure));
}

// The answer's body is ignored and not decoded: a successful request is enough to report done.
void HttpBackendClient::CallDone(std::string_view path, const nlohmann::json& body,
                                 DoneCallback onSuccess, ErrorCallback onFailure) {
  Call(
      path, body,
      [onSuccess = std::move(onSuccess)](const std::string&) {
        // Callers may pass an empty callback; calling an empty std::function would throw.
        if (onSuccess) onSuccess();
      },
      std::move(onFailure));
}

void HttpBackendClient::LoginWithCustomId(std::string customId, CreateAccount create,
                                          std::function<void(const LoginResult&)> onSuccess,
                                          ErrorCallback onFailure) {
  Login(wire::kLoginWithCustomId,
        wire::LoginWithCustomIdRequest{titleId_, std::move(customId), create == CreateAccount::Yes},
        std::move(onSuccess), std::move(onFailure));
}

void HttpBackendClient::LoginWithSocialToken(std::string accessToken, CreateAccount create,
                                             std::function<void(const LoginResult&)> onSuccess,
                                             ErrorCallback onFailure) {
  Login(
      wire::kLoginWithSocial,
      wire::LoginWithSocialRequest{titleId_, std::move(accessToken), create == CreateAccount::Yes},
      std::move(onSuccess), std::move(onFailure));
}

// The request has no create flag, unlike the two logins above; accounts with an email are made by
// Register.
void HttpBackendClient::LoginWithEmail(std::string email, std::string password,
                                       std::function<void(const LoginResult&)> onSuccess,
                                       ErrorCallback onFailure) {
  Login(wire::kLoginWithEmail,
        wire::LoginWithEmailRequest{titleId_, std::move(email), std::move(password)},
        std::move(onSuccess), std::move(onFailure));
}

// Goes through Login, so a successful registration also signs the player in, and no separate login
// is needed.
void HttpBackendClient::Register(std::string email, std::string password,
                                 std::function<void(const LoginResult&)> onSuccess,
                                 ErrorCallback onFailure) {
  Login(wire::kRegister, wire::RegisterRequest{titleId_, std::move(email), std::move(password)},
        std::move(onSuccess), std::move(onFailure));
}

// Names the title in its body as the logins do, but goes through CallDone: it works without a
// ticket in hand and leaves the session alone.
void HttpBackendClient::SendRecoveryEmail(std::string email, DoneCallback onSuccess,
                                          ErrorCallback onFailure) {
  CallDone(wire::kSendAccountRecoveryEmail,
           wire::SendAccountRecoveryEmailRequest{titleId_, std::move(email)}, std::move(onSuccess),
           std::move(onFailure));
}

// The request names no player, only the social token, so the session ticket is what tells the
// service whose account to link.
void HttpBackendClient::LinkSocialAccount(std::string accessToken, ForceLink force,
                                          DoneCallback onSuccess, ErrorCallback onFailure) {
  CallDone(wire::kLinkSocialAccount,
           wire::LinkSocialAccountRequest{std::move(accessToken), force == ForceLink::Yes},
           std::move(onSuccess), std::move(onFailure));
}

// Reports the name found in the answer, not the one passed in, so the caller shows what the
// service returned.
void HttpBackendClient::SetDisplayName(std::string displayName,
                                       std::function<void(const std::string&)> onSuccess,
                                       ErrorCallback onFailure) {
  Call(wire::kUpdateDisplayName, wire::UpdateDisplayNameRequest{std::move(displayName)},
       ServiceConnection::Decoding<wire::UpdateDisplayNameResult>(
           [onSuccess = std::move(onSuccess)](const wire::UpdateDisplayNameResult& r) {
             if (onSuccess) onSuccess(r.displayName);
           },
           onFailure),
       onFailure);
}

void HttpBackendClient::GetUserData(std::string playerId,
                                    std::function<void(const UserDataRecords&)> onSuccess,
                                    ErrorCallback onFailure) {
  Call(wire::kGetUserData, wire::GetUserDataRequest{std::move(playerId)},
       ServiceConnection::Decoding<wire::GetUserDataResult>(
           [onSuccess = std::move(onSuccess)](const wire::GetUserDataResult& r) {
             // Copied into the client's own types, which keeps the wire structures out of the
             // callers' code.
             UserDataRecords records;
             for (const auto& [key, record] : r.data)
               records.emplace(key, UserDataRecord{record.value, record.lastUpdated,
                                                   record.permission == "Private"
                                                       ? UserDataPermission::Private
                                                       : UserDataPermission::Public});
             // The records live only for the length of this callback; a caller that needs them
             // later copies them.
             if (onSuccess) onSuccess(records);
           },
           onFailure),
       onFailure);
}

// One permission covers the whole batch, so entries that need different permissions take separate
// calls. The entries are this method's own copy, which is why their values can be moved out.
void HttpBackendClient::UpdateUserData(UserDataEntries entries, UserDataPermission permission,
                                       DoneCallback onSuccess, ErrorCallback onFailure) {
  wire::UpdateUserDataRequest request;
  // Keys are distinct; should one repeat, its last value is the one written.
  for (auto& [key, value] : entries) request.data.insert_or_assign(key, std::move(value));
  // GetUserData compares against this exact spelling. The two have to change together: a record
  // that came back as "private" would be read as Public.
  request.permission = permission == UserDataPermission::Private ? "Private" : "Public";
  CallDone(wire::kUpdateUserData, request, std::move(onSuccess), std::move(onFailure));
}

// Social friends are asked for by a flag in the request; the answer is one list, and the client
// does no filtering of its own.
void HttpBackendClient::GetFriends(IncludeSocialFriends include,
                                   std::function<void(const std::vector<FriendInfo>&)> onSuccess,
                                   ErrorCallback onFailure) {
  Call(wire::kGetFriendsList, wire::GetFriendsListRequest{include == IncludeSocialFriends::Yes},
       ServiceConnection::Decoding<wire::GetFriendsListResult>(
           [onSuccess = std::move(onSuccess)](const wire::GetFriendsListResult& r) {
             std::vector<FriendInfo> friends;
             friends.reserve(r.friends.size());
             // FriendInfo is filled by position, so reordering its members would put names and ids
             // in the wrong fields.
             for (const auto& f : r.friends)
               friends.push_back({f.friendPlayFabId, f.titleDisplayName, f.socialUserId});
             if (onSuccess) onSuccess(friends);
           },
           onFailure),
       onFailure);
}

// Reports only that the request succeeded; a caller that shows the list fetches it again with
// GetFriends.
void HttpBackendClient::AddFriend(std::string friendPlayerId, DoneCallback onSuccess,
                                  ErrorCallback onFailure) {
  CallDone(wire::kAddFriend, wire::FriendRequest{std::move(friendPlayerId)}, std::move(onSuccess),
           std::move(onFailure));
}

// Uses the same request type as AddFriend, so the path alone tells the two operations apart.
void HttpBackendClient::RemoveFriend(std::string friendPlayerId, DoneCallback onSuccess,
                                     ErrorCallback onFailure) {
  CallDone(wire::kRemoveFriend, wire::FriendRequest{std::move(friendPlayerId)},
           std::move(onSuccess), std::move(onFailure));
}

// The token is handed to the caller and not kept here, so each call asks the service for one.
void HttpBackendClient::GetRealtimeToken(std::string applicationId,
                                         std::function<void(const std::string&)> onSuccess,
                                         ErrorCallback onFailure) {
  Call(wire::kGetRealtimeToken, wire::GetRealtimeTokenRequest{std::move(applicationId)},
       ServiceConnection::Decoding<wire::GetRealtimeTokenResult>(
           [onSuccess = std::move(onSuccess)](const wire::GetRealtimeTokenResult& r) {
             if (onSuccess) onSuccess(r.token);
           },
           onFailure),
       onFailure);
}

}  // namespace vn
