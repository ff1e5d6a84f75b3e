/*
 * Generates random identifiers and hashes secrets and passwords with libsodium, which must be
 * initialised before these functions run. The functions share no state of their own.
 */
#include "services/common/Secrets.h"

#include <sodium.h>

#include <cctype>
#include <vector>

#include "services/common/TokenSigner.h"

namespace vn::server {

std::string randomSecret(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return base64UrlEncode(raw);
}

std::string randomHexId(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a terminating NUL: 4 bytes need 9 characters, and pop_back() then
  // leaves 8.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

std::string randomDecimalId(std::size_t digits) {
  std::string id;
  for (std::size_t i = 0; i < digits; ++i) {
    // randombytes_uniform(9) yields 0 to 8, so the first digit is 1 to 9; the bounded draw avoids
    // modulo bias.
    id += static_cast<char>('0' + (i == 0 ? 1 + randombytes_uniform(9) : randombytes_uniform(10)));
  }
  return id;
}

// Unsalted, so equal secrets give equal hashes and a stored one can be found by its hash.
std::string secretHash(std::string_view secret) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::optional<std::string> hashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  // The string carries its own salt and cost settings, so passwordMatches() needs nothing else.
  return std::string(out);
}

bool passwordMatches(const std::string& hash, std::string_view password) {
  if (hash.empty()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace vn::server
