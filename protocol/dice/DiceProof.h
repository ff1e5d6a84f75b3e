// Server dice that nobody can bend: the server commits to a secret seed by publishing its
// SHA-256 digest, every roll is HMAC-SHA256 of the seed over the roll counter and the players'
// contributions, and the seed revealed at the end lets anyone recompute every roll.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vn::protocol::dice {

inline constexpr std::size_t kSeedBytes = 32;
// The turn time a room's bot script is drawn for (its pauses are a share of it); every
// device that checks a match recomputes the script for this time.
inline constexpr float kBotScriptTurnSeconds = 20.0f;
// A player's contribution: 32 random bytes, written as 64 lowercase hex digits.
inline constexpr std::size_t kContributionBytes = 32;
inline constexpr std::size_t kContributionHexChars = 2 * kContributionBytes;
// Contributions that count in one room: one per player at most.
inline constexpr std::size_t kContributionsMax = 16;
// Blocks of HMAC output a draw may consume before it gives up (a draw needs one block with
// overwhelming probability; the cap only bounds the loop).
inline constexpr int kDrawBlocksMax = 64;

using Seed = std::array<unsigned char, kSeedBytes>;

std::string toHex(std::span<const unsigned char> bytes);
// `bytes` bytes from exactly 2*bytes hex digits (either case), else nothing.
std::optional<std::vector<unsigned char>> fromHex(std::string_view hex, std::size_t bytes);
std::optional<Seed> seedFromHex(std::string_view hex);
// A contribution text the server accepts: exactly 64 lowercase hex digits.
bool isValidContribution(std::string_view hex);

// A fresh secret seed from the system's random source.
Seed drawSeed();
// A fresh contribution, as a client adds it when it joins a room.
std::string drawContribution();
// The published commitment: SHA-256 of the seed's 32 bytes, as 64 lowercase hex digits.
std::string seedDigest(const Seed& seed);

// Maps one byte to 0..span-1 without bias: the bytes at or above the largest multiple of
// `span` that fits a byte would favour the low results, so they give -1 (try the next byte).
int unbiasedIndex(unsigned char byte, int span);

// A deterministic stream of draws keyed by the seed: block k is HMAC-SHA256(seed, label "|" k),
// its bytes taken in order. Integer draws reject the bytes that would bias the result.
class DrawStream {
 public:
  DrawStream(const Seed& seed, std::string label);
  // Uniform in [low, highExclusive), a span of at most 256 values. One byte per try.
  int range(int low, int highExclusive);
  // Uniform in [low, highInclusive]: four bytes, big-endian, scaled.
  float range(float low, float highInclusive);

 private:
  unsigned char nextByte();
  Seed seed_;
  std::string label_;
  std::array<unsigned char, 32> block_{};
  std::size_t used_ = 32;
  int blockIndex_ = 0;
};

// The text a roll's draw is keyed by: "roll|COUNTER|C1|C2|..." with the contributions in the
// order the server froze them (players' actor numbers, at the first roll).
std::string rollLabel(std::int64_t counter, std::span<const std::string> contributions);
// The dice value 1..6 of roll number `counter`.
int rollValue(const Seed& seed, std::int64_t counter, std::span<const std::string> contributions);
// The label of the bot script's draws.
inline constexpr std::string_view kBotScriptLabel = "bt";

}  // namespace vn::protocol::dice
