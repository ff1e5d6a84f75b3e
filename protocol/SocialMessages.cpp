/*
 * Converts the social messages between structs and JSON through to_json and from_json, which
 * nlohmann::json finds by argument-dependent lookup; that is how a vector of accounts is converted
 * without a loop here. A reader first insists on an object, then takes its members in turn, and
 * the first bad one throws nlohmann::json::exception with the earlier members already overwritten.
 * Writers put out every member, even an empty one, so only readers treat some as optional.
 */
#include "protocol/SocialMessages.h"

namespace vn::protocol::social {

void to_json(nlohmann::json& j, const SocialAccount& v) { j = {{"id", v.id}, {"name", v.name}}; }

void from_json(const nlohmann::json& j, SocialAccount& v) {
  requireObject(j);
  readRequired(j, "id", v.id);
  readRequired(j, "name", v.name);
}

// The outer braces hold one name and value pair, which makes an object; with one brace level less
// this would become a two-element array.
void to_json(nlohmann::json& j, const AccountList& v) { j = {{"data", v.data}}; }

void from_json(const nlohmann::json& j, AccountList& v) {
  requireObject(j);
  readRequired(j, "data", v.data);
}

void to_json(nlohmann::json& j, const CreateAccountRequest& v) {
  j = {{"name", v.name}, {"password", v.password}};
}

void from_json(const nlohmann::json& j, CreateAccountRequest& v) {
  requireObject(j);
  readRequired(j, "name", v.name);
  readRequired(j, "password", v.password);
}

void to_json(nlohmann::json& j, const LoginRequest& v) {
  j = {{"userId", v.userId}, {"permissions", v.permissions}, {"password", v.password}};
}

void from_json(const nlohmann::json& j, LoginRequest& v) {
  requireObject(j);
  readRequired(j, "userId", v.userId);
  // Absent or null permissions leave the list as it was, while a value of another type still
  // throws.
  readOptional(j, "permissions", v.permissions);
  readRequired(j, "password", v.password);
}

void to_json(nlohmann::json& j, const AccessToken& v) {
  j = {{"accessToken", v.accessToken},
       {"userId", v.userId},
       {"permissions", v.permissions},
       {"expiresAt", v.expiresAt}};
}

void from_json(const nlohmann::json& j, AccessToken& v) {
  requireObject(j);
  readRequired(j, "accessToken", v.accessToken);
  readRequired(j, "userId", v.userId);
  readOptional(j, "permissions", v.permissions);
  // Without this member expiresAt keeps its value, 0 in a fresh token; a fraction such as 1.5
  // throws.
  readOptional(j, "expiresAt", v.expiresAt);
}

void to_json(nlohmann::json& j, const AddFriendRequest& v) {
  j = {{"friendUserId", v.friendUserId}};
}

void from_json(const nlohmann::json& j, AddFriendRequest& v) {
  requireObject(j);
  readRequired(j, "friendUserId", v.friendUserId);
}

void to_json(nlohmann::json& j, const AppRequest& v) { j = {{"to", v.to}, {"message", v.message}}; }

void from_json(const nlohmann::json& j, AppRequest& v) {
  requireObject(j);
  readRequired(j, "to", v.to);
  readOptional(j, "message", v.message);
}

void to_json(nlohmann::json& j, const AppRequestResult& v) {
  j = {{"request", v.request}, {"to", v.to}, {"first_invited", v.firstInvited}};
}

void from_json(const nlohmann::json& j, AppRequestResult& v) {
  requireObject(j);
  readRequired(j, "request", v.request);
  readOptional(j, "to", v.to);
  // The key is spelled unlike the field and must match the writer's, or the list would silently
  // stay empty.
  readOptional(j, "first_invited", v.firstInvited);
}

void to_json(nlohmann::json& j, const ShareRequest& v) {
  j = {{"link", v.link}, {"quote", v.quote}};
}

void from_json(const nlohmann::json& j, ShareRequest& v) {
  requireObject(j);
  readRequired(j, "link", v.link);
  readOptional(j, "quote", v.quote);
}

void to_json(nlohmann::json& j, const ShareResult& v) { j = {{"postId", v.postId}}; }

void from_json(const nlohmann::json& j, ShareResult& v) {
  requireObject(j);
  readRequired(j, "postId", v.postId);
}

}  // namespace vn::protocol::social
