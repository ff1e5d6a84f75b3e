#include "services/common/TokenSigner.h"

#include <sodium.h>

#include <charconv>
#include <vector>

namespace vn::server {

namespace {
constexpr std::size_t kMaxTokenLength = 1024;
constexpr std::string_view kVersion = "v1";
}  // namespace

std::string base64UrlEncode(std::string_view bytes) {
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

TokenSigner::TokenSigner(const ServerSecret& secret, std::string_view purpose) {
  if (sodium_init() < 0) return;  // key stays zero; sodium_init only fails without entropy
  crypto_auth_hmacsha256(key_.data(), reinterpret_cast<const unsigned char*>(purpose.data()),
                         purpose.size(), secret.data());
}

std::string TokenSigner::sign(const TokenClaims& claims) const {
  const std::string payload =
      claims.userId + "\n" + claims.appId + "\n" + std::to_string(claims.expiresAt);
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  const std::string body = std::string(kVersion) + "." + base64UrlEncode(payload);
  crypto_auth_hmacsha256(mac.data(), reinterpret_cast<const unsigned char*>(body.data()),
                         body.size(), key_.data());
  return body + "." +
         base64UrlEncode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

std::optional<TokenClaims> TokenSigner::verify(
    std::string_view token, std::int64_t now, std::optional<std::string_view> expectedAppId) const {
  if (token.size() > kMaxTokenLength) return std::nullopt;
  const auto lastDot = token.rfind('.');
  if (lastDot == std::string_view::npos) return std::nullopt;
  const std::string_view body = token.substr(0, lastDot);
  if (!body.starts_with(std::string(kVersion) + ".")) return std::nullopt;

  const auto mac = base64UrlDecode(token.substr(lastDot + 1));
  if (!mac || mac->size() != crypto_auth_hmacsha256_BYTES) return std::nullopt;
  if (crypto_auth_hmacsha256_verify(reinterpret_cast<const unsigned char*>(mac->data()),
                                    reinterpret_cast<const unsigned char*>(body.data()),
                                    body.size(), key_.data()) != 0) {
    return std::nullopt;
  }

  const auto payload = base64UrlDecode(body.substr(kVersion.size() + 1));
  if (!payload) return std::nullopt;
  const auto first = payload->find('\n');
  const auto second = first == std::string::npos ? first : payload->find('\n', first + 1);
  if (second == std::string::npos) return std::nullopt;
  TokenClaims claims{payload->substr(0, first), payload->substr(first + 1, second - first - 1), 0};
  const std::string_view expiry = std::string_view(*payload).substr(second + 1);
  auto [end, ec] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), claims.expiresAt);
  if (ec != std::errc{} || end != expiry.data() + expiry.size()) return std::nullopt;
  if (claims.expiresAt <= now) return std::nullopt;
  if (expectedAppId && claims.appId != *expectedAppId) return std::nullopt;
  return claims;
}

}  // namespace vn::server
