// What the messages of every WebSocket service share: the codes of refusals any of them
// may answer, and the authentication a connection opens with.
#pragma once

#include <string>
#include <string_view>

namespace vn::protocol::socketwire {

namespace errors {
inline constexpr std::string_view kMalformed = "malformed";
inline constexpr std::string_view kUnknownType = "unknown_type";
inline constexpr std::string_view kTooLarge = "too_large";
inline constexpr std::string_view kRateLimited = "rate_limited";
inline constexpr std::string_view kBadRequest = "bad_request";
inline constexpr std::string_view kNotAuthenticated = "not_authenticated";
inline constexpr std::string_view kBadToken = "bad_token";
}  // namespace errors

// The first request of a connection: the backend's user id and the token it issued.
struct Authenticate {
  std::string userId;
  std::string token;
  std::string appId;
  std::string appVersion;
};

}  // namespace vn::protocol::socketwire
