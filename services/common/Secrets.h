// Random identifiers and bearer secrets, and the one-way hash under which a bearer secret
// (a session ticket, an access token) is kept at rest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vn::server {

// `bytes` random bytes as URL-safe base64: 32 bytes give a 256-bit secret of 43 characters.
std::string randomSecret(std::size_t bytes = 32);
// `bytes` random bytes as upper-case hexadecimal.
std::string randomHexId(std::size_t bytes);
// `digits` random decimal digits, the first not 0.
std::string randomDecimalId(std::size_t digits);
// SHA-256 of `secret` as lower-case hexadecimal: what is stored instead of the secret.
std::string secretHash(std::string_view secret);

// Passwords are kept as Argon2id hashes (about 0.1 s each: run them off the network threads).
// nullopt when out of memory.
std::optional<std::string> hashPassword(std::string_view password);
// False for a wrong password and for a hash that is not one (an empty one, say).
bool passwordMatches(const std::string& hash, std::string_view password);

}  // namespace vn::server
