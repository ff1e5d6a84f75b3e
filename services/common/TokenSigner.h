// Signed, expiring tokens that one service hands out and another checks without a
// database look-up: HMAC-SHA256 under a key derived from the server secret per purpose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/common/Config.h"

namespace vn::server {

// Who a realtime or chat client is, as the backend vouched for it.
struct TokenClaims {
  std::string userId;
  std::string appId;
  std::int64_t expiresAt = 0;  // seconds since the Unix epoch
};

// The purpose under which the backend signs the tokens that realtime and chat accept.
inline constexpr std::string_view kRealtimeTokenPurpose = "realtime";

class TokenSigner {
 public:
  // `purpose` separates token kinds: a token signed for one purpose never verifies for another.
  TokenSigner(const ServerSecret& secret, std::string_view purpose);

  // User and application ids must not contain '\n'; callers pass validated ids.
  std::string sign(const TokenClaims& claims) const;

  // The claims when the signature is right (checked in constant time), the token is not
  // expired at `now` and, when `expectedAppId` is given, it was issued for that application.
  std::optional<TokenClaims> verify(std::string_view token, std::int64_t now,
                                    std::optional<std::string_view> expectedAppId) const;

 private:
  std::array<unsigned char, 32> key_{};
};

// URL-safe base64 without padding, as tokens carry it.
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

}  // namespace vn::server
