/*
 * Converts each backend message to and from JSON with to_json and from_json pairs that
 * nlohmann::json finds by argument type, so that json(v) and get<T>() work on them. A writer puts
 * out every field, defaults included; a reader asks for an object first and then reads its fields
 * by key, as required or as optional. No return value is checked, so a refusal has to travel as an
 * exception, and the target may be partly filled by then. Key names are repeated in writer and
 * reader and must stay the same in both.
 */
#include "protocol/BackendMessages.h"

namespace vn::protocol::backend {

void to_json(nlohmann::json& j, const LoginWithCustomIdRequest& v) {
  j = {{"titleId", v.titleId}, {"customId", v.customId}, {"createAccount", v.createAccount}};
}

void from_json(const nlohmann::json& j, LoginWithCustomIdRequest& v) {
  requireObject(j);
  readRequired(j, "titleId", v.titleId);
  readRequired(j, "customId", v.customId);
  readOptional(j, "createAccount", v.createAccount);
}

void to_json(nlohmann::json& j, const LoginWithSocialRequest& v) {
  j = {{"titleId", v.titleId}, {"accessToken", v.accessToken}, {"createAccount", v.createAccount}};
}

void from_json(const nlohmann::json& j, LoginWithSocialRequest& v) {
  requireObject(j);
  readRequired(j, "titleId", v.titleId);
  readRequired(j, "accessToken", v.accessToken);
  readOptional(j, "createAccount", v.createAccount);
}

void to_json(nlohmann::json& j, const LoginWithEmailRequest& v) {
  j = {{"titleId", v.titleId}, {"email", v.email}, {"password", v.password}};
}

void from_json(const nlohmann::json& j, LoginWithEmailRequest& v) {
  requireObject(j);
  readRequired(j, "titleId", v.titleId);
  readRequired(j, "email", v.email);
  readRequired(j, "password", v.password);
}

// Same keys as LoginWithEmailRequest, so the body does not show which of the two was sent; that
// has to come from the path.
void to_json(nlohmann::json& j, const RegisterRequest& v) {
  j = {{"titleId", v.titleId}, {"email", v.email}, {"password", v.password}};
}

void from_json(const nlohmann::json& j, RegisterRequest& v) {
  requireObject(j);
  readRequired(j, "titleId", v.titleId);
  readRequired(j, "email", v.email);
  readRequired(j, "password", v.password);
}

void to_json(nlohmann::json& j, const LoginResult& v) {
  j = {{"playFabId", v.playFabId},
       {"sessionTicket", v.sessionTicket},
       {"newlyCreated", v.newlyCreated},
       {"ticketExpiresAt", v.ticketExpiresAt}};
}

void from_json(const nlohmann::json& j, LoginResult& v) {
  requireObject(j);
  // Only the id and the ticket are required; newlyCreated and ticketExpiresAt have defaults in the
  // struct.
  readRequired(j, "playFabId", v.playFabId);
  readRequired(j, "sessionTicket", v.sessionTicket);
  readOptional(j, "newlyCreated", v.newlyCreated);
  readOptional(j, "ticketExpiresAt", v.ticketExpiresAt);
}

void to_json(nlohmann::json& j, const SendAccountRecoveryEmailRequest& v) {
  j = {{"titleId", v.titleId}, {"email", v.email}};
}

// Keys a reader does not ask for are not looked at here, so a body with titleId, email and
// password also fits this type.
void from_json(const nlohmann::json& j, SendAccountRecoveryEmailRequest& v) {
  requireObject(j);
  readRequired(j, "titleId", v.titleId);
  readRequired(j, "email", v.email);
}

void to_json(nlohmann::json& j, const LinkSocialAccountRequest& v) {
  j = {{"accessToken", v.accessToken}, {"forceLink", v.forceLink}};
}

void from_json(const nlohmann::json& j, LinkSocialAccountRequest& v) {
  requireObject(j);
  readRequired(j, "accessToken", v.accessToken);
  readOptional(j, "forceLink", v.forceLink);
}

void to_json(nlohmann::json& j, const UpdateDisplayNameRequest& v) {
  // Both pairs of braces matter: with them the name Ann gives {"displayName":"Ann"}, while a
  // single pair would give the array ["displayName","Ann"].
  j = {{"displayName", v.displayName}};
}

void from_json(const nlohmann::json& j, UpdateDisplayNameRequest& v) {
  requireObject(j);
  readRequired(j, "displayName", v.displayName);
}

void to_json(nlohmann::json& j, const UpdateDisplayNameResult& v) {
  j = {{"displayName", v.displayName}};
}

void from_json(const nlohmann::json& j, UpdateDisplayNameResult& v) {
  requireObject(j);
  readRequired(j, "displayName", v.displayName);
}

void to_json(nlohmann::json& j, const GetUserDataRequest& v) { j = {{"playFabId", v.playFabId}}; }

void from_json(const nlohmann::json& j, GetUserDataRequest& v) {
  requireObject(j);
  readRequired(j, "playFabId", v.playFabId);
}

void to_json(nlohmann::json& j, const UserDataRecord& v) {
  j = {{"value", v.value}, {"lastUpdated", v.lastUpdated}, {"permission", v.permission}};
}

// Reads one entry of GetUserDataResult::data. Any text is taken as the permission here; nothing
// compares it with the two named in the header.
void from_json(const nlohmann::json& j, UserDataRecord& v) {
  requireObject(j);
  readRequired(j, "value", v.value);
  readOptional(j, "lastUpdated", v.lastUpdated);
  readOptional(j, "permission", v.permission);
}

void to_json(nlohmann::json& j, const GetUserDataResult& v) {
  // The map becomes a JSON object keyed by record name, each record written by the UserDataRecord
  // overload above; an empty map gives "data":{}.
  j = {{"playFabId", v.playFabId}, {"data", v.data}};
}

void from_json(const nlohmann::json& j, GetUserDataResult& v) {
  requireObject(j);
  readRequired(j, "playFabId", v.playFabId);
  readRequired(j, "data", v.data);
}

void to_json(nlohmann::json& j, const UpdateUserDataRequest& v) {
  j = {{"data", v.data}, {"keysToRemove", v.keysToRemove}, {"permission", v.permission}};
}

void from_json(const nlohmann::json& j, UpdateUserDataRequest& v) {
  requireObject(j);
  // All three fields are optional, so a request may carry only records to write or only keys to
  // remove.
  readOptional(j, "data", v.data);
  readOptional(j, "keysToRemove", v.keysToRemove);
  readOptional(j, "permission", v.permission);
}

void to_json(nlohmann::json& j, const UpdateUserDataResult& v) {
  j = {{"dataVersion", v.dataVersion}};
}

void from_json(const nlohmann::json& j, UpdateUserDataResult& v) {
  requireObject(j);
  readRequired(j, "dataVersion", v.dataVersion);
}

void to_json(nlohmann::json& j, const GetFriendsListRequest& v) {
  j = {{"includeSocialFriends", v.includeSocialFriends}};
}

void from_json(const nlohmann::json& j, GetFriendsListRequest& v) {
  requireObject(j);
  readOptional(j, "includeSocialFriends", v.includeSocialFriends);
}

void to_json(nlohmann::json& j, const FriendInfo& v) {
  // An unset name or social id is written as an empty string rather than left out.
  j = {{"friendPlayFabId", v.friendPlayFabId},
       {"titleDisplayName", v.titleDisplayName},
       {"socialUserId", v.socialUserId}};
}

void from_json(const nlohmann::json& j, FriendInfo& v) {
  requireObject(j);
  // The id is the one field an entry must have; it is also what a FriendRequest names.
  readRequired(j, "friendPlayFabId", v.friendPlayFabId);
  readOptional(j, "titleDisplayName", v.titleDisplayName);
  readOptional(j, "socialUserId", v.socialUserId);
}

// With no friends this gives {"friends":[]}, which keeps the key the reader requires.
void to_json(nlohmann::json& j, const GetFriendsListResult& v) { j = {{"friends", v.friends}}; }

void from_json(const nlohmann::json& j, GetFriendsListResult& v) {
  requireObject(j);
  readRequired(j, "friends", v.friends);
}

void to_json(nlohmann::json& j, const FriendRequest& v) {
  j = {{"friendPlayFabId", v.friendPlayFabId}};
}

void from_json(const nlohmann::json& j, FriendRequest& v) {
  requireObject(j);
  readRequired(j, "friendPlayFabId", v.friendPlayFabId);
}

void to_json(nlohmann::json& j, const GetRealtimeTokenRequest& v) {
  j = {{"applicationId", v.applicationId}};
}

void from_json(const nlohmann::json& j, GetRealtimeTokenRequest& v) {
  requireObject(j);
  readRequired(j, "applicationId", v.applicationId);
}

void to_json(nlohmann::json& j, const GetRealtimeTokenResult& v) {
  j = {{"token", v.token}, {"expiresAt", v.expiresAt}};
}

// The token is required while expiresAt is not, although the writer puts out both.
void from_json(const nlohmann::json& j, GetRealtimeTokenResult& v) {
  requireObject(j);
  readRequired(j, "token", v.token);
  readOptional(j, "expiresAt", v.expiresAt);
}

void to_json(nlohmann::json& j, const EmptyResult& v) {
  (void)v;
  // An explicit empty object, because a default json value is null and the reader below asks for
  // an object.
  j = nlohmann::json::object();
}

void from_json(const nlohmann::json& j, EmptyResult& v) {
  requireObject(j);
  (void)v;
}

}  // namespace vn::protocol::backend
