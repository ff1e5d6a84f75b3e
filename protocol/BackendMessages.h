// Messages of the game backend under /backend/...: one JSON POST per operation, the
// session ticket in the X-Session-Ticket header after login. A success answers 200 with
// the operation's result object; a failure answers 4xx/5xx with a WireError.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/WireError.h"

namespace vn::protocol::backend {

inline constexpr std::string_view kSessionTicketHeader = "X-Session-Ticket";

// Operation paths.
inline constexpr std::string_view kLoginWithCustomId = "/backend/LoginWithCustomId";
inline constexpr std::string_view kLoginWithSocial = "/backend/LoginWithSocial";
inline constexpr std::string_view kLoginWithEmail = "/backend/LoginWithEmail";
inline constexpr std::string_view kRegister = "/backend/Register";
inline constexpr std::string_view kSendAccountRecoveryEmail = "/backend/SendAccountRecoveryEmail";
inline constexpr std::string_view kLinkSocialAccount = "/backend/LinkSocialAccount";
inline constexpr std::string_view kUpdateDisplayName = "/backend/UpdateDisplayName";
inline constexpr std::string_view kGetUserData = "/backend/GetUserData";
inline constexpr std::string_view kUpdateUserData = "/backend/UpdateUserData";
inline constexpr std::string_view kGetFriendsList = "/backend/GetFriendsList";
// Neither this operation nor RemoveFriend has a request type of its own below; FriendRequest
// carries the one id both need.
inline constexpr std::string_view kAddFriend = "/backend/AddFriend";
inline constexpr std::string_view kRemoveFriend = "/backend/RemoveFriend";
inline constexpr std::string_view kGetRealtimeToken = "/backend/GetRealtimeToken";

// Stable error codes.
namespace errors {
// Peers see the text and not the constant's name, so a constant can be renamed freely while a
// changed text breaks whoever compares it.
inline constexpr std::string_view kInvalidRequest = "invalid_request";
inline constexpr std::string_view kTooLarge = "too_large";
inline constexpr std::string_view kNotLoggedIn = "not_logged_in";
inline constexpr std::string_view kInvalidCredentials = "invalid_credentials";
inline constexpr std::string_view kInvalidSocialToken = "invalid_social_token";
inline constexpr std::string_view kAccountNotFound = "account_not_found";
inline constexpr std::string_view kEmailTaken = "email_taken";
inline constexpr std::string_view kNameNotAvailable = "name_not_available";
inline constexpr std::string_view kLinkInUse = "link_in_use";
inline constexpr std::string_view kAlreadyFriends = "already_friends";
inline constexpr std::string_view kNotFriends = "not_friends";
inline constexpr std::string_view kTooManyRecords = "too_many_records";
inline constexpr std::string_view kRateLimited = "rate_limited";
inline constexpr std::string_view kInternal = "internal";
}  // namespace errors

// ---- login ----

struct LoginWithCustomIdRequest {
  // The logins, the registration and the recovery mail name the title; the signed-in requests
  // further down do not.
  std::string titleId;
  std::string customId;
  // Starts false, so a request that never touches it does not ask for a new account.
  bool createAccount = false;
};

struct LoginWithSocialRequest {
  std::string titleId;
  std::string accessToken;  // from /social/login
  bool createAccount = false;
};

struct LoginWithEmailRequest {
  std::string titleId;
  std::string email;
  // Plain text, and to_json writes it as it stands, so a dumped request contains it.
  std::string password;
};

// Has the same fields as LoginWithEmailRequest but is its own type, so it gets its own overloads
// and a field added for one does not appear in the other.
struct RegisterRequest {
  std::string titleId;
  std::string email;
  std::string password;
};

// Every login and a registration answer this.
struct LoginResult {
  std::string playFabId;      // the account's player id
  std::string sessionTicket;  // for X-Session-Ticket; never logged
  bool newlyCreated = false;
  // 64 bits wide, so it can go past 2,147,483,647, the largest count of seconds a signed 32-bit
  // number holds.
  std::int64_t ticketExpiresAt = 0;  // seconds since the Unix epoch
};

struct SendAccountRecoveryEmailRequest {
  std::string titleId;
  std::string email;
};

// ---- signed-in operations ----

struct LinkSocialAccountRequest {
  std::string accessToken;
  // Moves the social account from another player's account instead of failing.
  bool forceLink = false;
};

struct UpdateDisplayNameRequest {
  std::string displayName;
};
// Same JSON shape as the request, so a text that decodes as one decodes as the other.
struct UpdateDisplayNameResult {
  std::string displayName;
};

struct GetUserDataRequest {
  std::string playFabId;  // also the signed-in player's own id for the own records
};

struct UserDataRecord {
  std::string value;
  std::int64_t lastUpdated = 0;       // seconds since the Unix epoch
  // Held as free text: from_json does not compare it with these two values, so code that acts on
  // it must expect others.
  std::string permission = "Public";  // "Public" or "Private"
};

struct GetUserDataResult {
  std::string playFabId;
  // Keyed by record name, so a name occurs once and the entries are walked in sorted order.
  std::map<std::string, UserDataRecord> data;
};

struct UpdateUserDataRequest {
  // A key repeated in the JSON keeps its last value when read through the tree: {"a":"1","a":"2"}
  // gives a = 2.
  std::map<std::string, std::string> data;
  // A list, so repeats and order survive decoding. A name may also stand in data at the same time;
  // the type does not rule that out.
  std::vector<std::string> keysToRemove;
  // One value for the whole request: records that need different permissions need separate
  // requests.
  std::string permission = "Public";
};
struct UpdateUserDataResult {
  std::int64_t dataVersion = 0;  // grows with every write to the account
};

struct GetFriendsListRequest {
  // Off unless the caller asks; friends found that way are the ones with socialUserId set.
  bool includeSocialFriends = false;
};

struct FriendInfo {
  std::string friendPlayFabId;
  std::string titleDisplayName;  // empty when the friend has set none
  std::string socialUserId;      // set for friends found through the social network
};

struct GetFriendsListResult {
  std::vector<FriendInfo> friends;
};

// The body has no field for the acting player, who has to be known from the session ticket header.
struct FriendRequest {
  std::string friendPlayFabId;
};

struct GetRealtimeTokenRequest {
  std::string applicationId;
};
struct GetRealtimeTokenResult {
  std::string token;  // never logged
  // Starts at 0 and is read as optional, so 0 can mean that no time was sent.
  std::int64_t expiresAt = 0;
};

// An answer with no fields.
struct EmptyResult {};

// These overloads live in the namespace of the message types because nlohmann::json finds them by
// argument-dependent lookup. If a pair is moved elsewhere or left out, json(v) and get<T>() on
// that type stop compiling. A reader fills an existing object, so get<T>() also needs the type to
// have a default constructor.
void to_json(nlohmann::json& j, const LoginWithCustomIdRequest& v);
void from_json(const nlohmann::json& j, LoginWithCustomIdRequest& v);
void to_json(nlohmann::json& j, const LoginWithSocialRequest& v);
void from_json(const nlohmann::json& j, LoginWithSocialRequest& v);
void to_json(nlohmann::json& j, const LoginWithEmailRequest& v);
void from_json(const nlohmann::json& j, LoginWithEmailRequest& v);
void to_json(nlohmann::json& j, const RegisterRequest& v);
void from_json(const nlohmann::json& j, RegisterRequest& v);
void to_json(nlohmann::json& j, const LoginResult& v);
void from_json(const nlohmann::json& j, LoginResult& v);
void to_json(nlohmann::json& j, const SendAccountRecoveryEmailRequest& v);
void from_json(const nlohmann::json& j, SendAccountRecoveryEmailRequest& v);
void to_json(nlohmann::json& j, const LinkSocialAccountRequest& v);
void from_json(const nlohmann::json& j, LinkSocialAccountRequest& v);
void to_json(nlohmann::json& j, const UpdateDisplayNameRequest& v);
void from_json(const nlohmann::json& j, UpdateDisplayNameRequest& v);
void to_json(nlohmann::json& j, const UpdateDisplayNameResult& v);
void from_json(const nlohmann::json& j, UpdateDisplayNameResult& v);
void to_json(nlohmann::json& j, const GetUserDataRequest& v);
void from_json(const nlohmann::json& j, GetUserDataRequest& v);
// Also used for the values of GetUserDataResult::data, as the FriendInfo pair is for the elements
// of GetFriendsListResult::friends, so a change to either changes the enclosing message too.
void to_json(nlohmann::json& j, const UserDataRecord& v);
void from_json(const nlohmann::json& j, UserDataRecord& v);
void to_json(nlohmann::json& j, const GetUserDataResult& v);
void from_json(const nlohmann::json& j, GetUserDataResult& v);
void to_json(nlohmann::json& j, const UpdateUserDataRequest& v);
void from_json(const nlohmann::json& j, UpdateUserDataRequest& v);
void to_json(nlohmann::json& j, const UpdateUserDataResult& v);
void from_json(const nlohmann::json& j, UpdateUserDataResult& v);
void to_json(nlohmann::json& j, const GetFriendsListRequest& v);
void from_json(const nlohmann::json& j, GetFriendsListRequest& v);
void to_json(nlohmann::json& j, const FriendInfo& v);
void from_json(const nlohmann::json& j, FriendInfo& v);
void to_json(nlohmann::json& j, const GetFriendsListResult& v);
void from_json(const nlohmann::json& j, GetFriendsListResult& v);
void to_json(nlohmann::json& j, const FriendRequest& v);
void from_json(const nlohmann::json& j, FriendRequest& v);
void to_json(nlohmann::json& j, const GetRealtimeTokenRequest& v);
void from_json(const nlohmann::json& j, GetRealtimeTokenRequest& v);
void to_json(nlohmann::json& j, const GetRealtimeTokenResult& v);
void from_json(const nlohmann::json& j, GetRealtimeTokenResult& v);
// Without this pair an answer with no fields could not go through the same JSON conversion as the
// other results.
void to_json(nlohmann::json& j, const EmptyResult& v);
void from_json(const nlohmann::json& j, EmptyResult& v);

}  // namespace vn::protocol::backend
