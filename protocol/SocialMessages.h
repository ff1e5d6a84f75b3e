// Messages of the social-network stand-in under /social/...: its accounts, a login that
// hands out an access token, graph reads, app invitations and link shares. Graph reads are
// GETs with the token as "Authorization: Bearer TOKEN" or an access_token query parameter;
// everything else is a JSON POST. Errors are WireErrors.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/WireError.h"

namespace vn::protocol::social {

inline constexpr std::string_view kAccounts = "/social/accounts";     // GET list, POST create
inline constexpr std::string_view kLogin = "/social/login";           // POST
inline constexpr std::string_view kMe = "/social/me";                 // GET ?fields=
inline constexpr std::string_view kMyFriends = "/social/me/friends";  // GET: friends who play
inline constexpr std::string_view kInvitableFriends = "/social/me/invitable_friends";  // GET
inline constexpr std::string_view kAddFriend = "/social/me/friends/add";               // POST
inline constexpr std::string_view kAppRequests = "/social/me/apprequests";             // POST
inline constexpr std::string_view kShares = "/social/me/shares";                       // POST
inline constexpr std::string_view kPicture = "/social/picture/";  // GET + user id

inline constexpr std::string_view kPublicProfile = "public_profile";
inline constexpr std::string_view kEmailPermission = "email";

// The people a fresh stand-in has, with the passwords they sign in with: known to tests and
// to development sign-in windows. Everyone else sets a password when made.
struct SeededPerson {
  std::string_view id;
  std::string_view name;
  std::string_view password;
};
inline constexpr SeededPerson kSeededPeople[] = {
    {"100001", "Mira Castell", "mira-social"},
    {"100002", "Jonas Pike", "jonas-social"},
    {"100003", "Anouk Verlaan", "anouk-social"},
    {"100004", "Tariq Haddad", "tariq-social"},
};
// The seeded password of `id`, empty for anyone else.
constexpr std::string_view seededPassword(std::string_view id) {
  for (const auto& p : kSeededPeople) {
    if (p.id == id) return p.password;
  }
  return {};
}

namespace errors {
inline constexpr std::string_view kInvalidRequest = "invalid_request";
inline constexpr std::string_view kInvalidToken = "invalid_token";
inline constexpr std::string_view kPermissionMissing = "permission_missing";
inline constexpr std::string_view kUserNotFound = "user_not_found";
inline constexpr std::string_view kInvalidCredentials = "invalid_credentials";
inline constexpr std::string_view kRateLimited = "rate_limited";
inline constexpr std::string_view kAlreadyFriends = "already_friends";
}  // namespace errors

struct SocialAccount {
  std::string id;
  std::string name;
};

struct AccountList {
  std::vector<SocialAccount> data;
};

struct CreateAccountRequest {
  std::string name;
  std::string password;  // never logged
};

// A person signs in with their own password; the token is theirs alone.
struct LoginRequest {
  std::string userId;
  std::vector<std::string> permissions;  // of "public_profile", "email"
  std::string password;                  // never logged
};

// What the game keeps as the current access token.
struct AccessToken {
  std::string accessToken;  // never logged
  std::string userId;
  std::vector<std::string> permissions;
  std::int64_t expiresAt = 0;
};

struct AddFriendRequest {
  std::string friendUserId;
};

struct AppRequest {
  std::vector<std::string> to;
  std::string message;
};
struct AppRequestResult {
  std::string request;  // id of the recorded invitation
  std::vector<std::string> to;
  // The recipients this person had never invited before: the game's invitation reward is
  // due for these alone.
  std::vector<std::string> firstInvited;
};

struct ShareRequest {
  std::string link;
  std::string quote;
};
struct ShareResult {
  std::string postId;
};

void to_json(nlohmann::json& j, const SocialAccount& v);
void from_json(const nlohmann::json& j, SocialAccount& v);
void to_json(nlohmann::json& j, const AccountList& v);
void from_json(const nlohmann::json& j, AccountList& v);
void to_json(nlohmann::json& j, const CreateAccountRequest& v);
void from_json(const nlohmann::json& j, CreateAccountRequest& v);
void to_json(nlohmann::json& j, const LoginRequest& v);
void from_json(const nlohmann::json& j, LoginRequest& v);
void to_json(nlohmann::json& j, const AccessToken& v);
void from_json(const nlohmann::json& j, AccessToken& v);
void to_json(nlohmann::json& j, const AddFriendRequest& v);
void from_json(const nlohmann::json& j, AddFriendRequest& v);
void to_json(nlohmann::json& j, const AppRequest& v);
void from_json(const nlohmann::json& j, AppRequest& v);
void to_json(nlohmann::json& j, const AppRequestResult& v);
void from_json(const nlohmann::json& j, AppRequestResult& v);
void to_json(nlohmann::json& j, const ShareRequest& v);
void from_json(const nlohmann::json& j, ShareRequest& v);
void to_json(nlohmann::json& j, const ShareResult& v);
void from_json(const nlohmann::json& j, ShareResult& v);

}  // namespace vn::protocol::social
