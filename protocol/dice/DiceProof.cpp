/*
 * Derives dice rolls that can be recomputed from a seed, a counter and the players' contributions.
 * rollValue joins the counter and contributions into a label, and a DrawStream keyed with the seed
 * expands it into bytes that are mapped to a face. The same inputs in the same order give the same
 * roll, so a change to the label, the byte order or the rejection rule changes results.
 */
#include "protocol/dice/DiceProof.h"

#include <sodium.h>

#include <cassert>

namespace vn::protocol::dice {

namespace {

bool sodiumReady() {
  // The static runs sodium_init once; it returns 1 when already initialised, so only a negative
  // result is failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string toHex(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xf]);
  }
  return out;
}

// Needs exactly two digits per byte and takes either case: "a3" gives 10 * 16 + 3 = 163.
std::optional<std::vector<unsigned char>> fromHex(std::string_view hex, std::size_t bytes) {
  if (hex.size() != 2 * bytes) return std::nullopt;
  std::vector<unsigned char> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    const int hi = hexDigit(hex[2 * i]);
    const int lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return out;
}

std::optional<Seed> seedFromHex(std::string_view hex) {
  auto bytes = fromHex(hex, kSeedBytes);
  if (!bytes) return std::nullopt;
  Seed seed{};
  std::copy(bytes->begin(), bytes->end(), seed.begin());
  return seed;
}

// Only lower case passes, unlike in fromHex, because rollLabel uses the text as it stands and
// another case would change the roll.
bool isValidContribution(std::string_view hex) {
  if (hex.size() != kContributionHexChars) return false;
  for (char c : hex) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Seed drawSeed() {
  [[maybe_unused]] const bool ready = sodiumReady();
  assert(ready && "libsodium initialises");
  Seed seed{};
  randombytes_buf(seed.data(), seed.size());
  return seed;
}

std::string drawContribution() {
  [[maybe_unused]] const bool ready = sodiumReady();
  std::array<unsigned char, kContributionBytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return toHex(bytes);
}

// Hashes the raw seed bytes, not their hex text.
std::string seedDigest(const Seed& seed) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), seed.data(), seed.size());
  return toHex(digest);
}

DrawStream::DrawStream(const Seed& seed, std::string label)
    : seed_(seed), label_(std::move(label)) {}

unsigned char DrawStream::nextByte() {
  if (used_ == block_.size()) {
    // Each block is the HMAC-SHA256 of "label|n" under the seed; advancing n makes the next block
    // differ.
    const std::string message = label_ + "|" + std::to_string(blockIndex_++);
    static_assert(crypto_auth_hmacsha256_BYTES == 32);
    static_assert(crypto_auth_hmacsha256_KEYBYTES == kSeedBytes);
    crypto_auth_hmacsha256(block_.data(), reinterpret_cast<const unsigned char*>(message.data()),
                           message.size(), seed_.data());
    used_ = 0;
  }
  return block_[used_++];
}

int unbiasedIndex(unsigned char byte, int span) {
  assert(span >= 1 && span <= 256 && "a draw over at most 256 values");
  // For span 6 the limit is 252, so each value gets 42 bytes; 252 to 255 are rejected, as they
  // would favour the low values.
  const int limit = 256 - 256 % span;
  return byte < limit ? byte % span : -1;
}

int DrawStream::range(int low, int highExclusive) {
  const int span = highExclusive - low;
  for (int tries = 0; tries < kDrawBlocksMax * 32; ++tries) {
    const int index = unbiasedIndex(nextByte(), span);
    if (index >= 0) return low + index;
  }
  return low;  // unreachable in practice: 2048 rejected bytes in a row
}

float DrawStream::range(float low, float highInclusive) {
  std::uint32_t u = 0;
  // Takes four bytes, high byte first; all zeros give `low` and all ones give `highInclusive`.
  for (int i = 0; i < 4; ++i) u = (u << 8) | nextByte();
  const double t = static_cast<double>(u) / 4294967295.0;
  return static_cast<float>(low + (highInclusive - low) * t);
}

// Counter 7 with "ab" and "cd" gives "roll|7|ab|cd", so the order of contributions matters.
std::string rollLabel(std::int64_t counter, std::span<const std::string> contributions) {
  std::string label = "roll|" + std::to_string(counter);
  for (const std::string& c : contributions) label += "|" + c;
  return label;
}

int rollValue(const Seed& seed, std::int64_t counter, std::span<const std::string> contributions) {
  DrawStream stream(seed, rollLabel(counter, contributions));
  // The upper bound is exclusive, giving 1 to 6: byte 17 yields 1 + 17 % 6 = 6.
  return stream.range(1, 7);
}

}  // namespace vn::protocol::dice
