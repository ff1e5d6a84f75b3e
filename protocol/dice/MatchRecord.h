// What a device keeps of a match with server dice and what the server reveals at its end:
// the published digest, the revealed seed, the contributions and every roll with its
// counter. Anyone holding it can check every roll (see verifyRolls).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vn::protocol::dice {

// The largest record read: a long four-seat match has well under a thousand rolls.
inline constexpr std::size_t kRecordCharsMax = 1024 * 1024;
inline constexpr std::size_t kRecordRollsMax = 10'000;
inline constexpr std::size_t kRecordIdMax = 64;

struct RecordedRoll {
  std::int64_t counter = 0;
  int seat = 0;
  int value = 0;
  friend bool operator==(const RecordedRoll&, const RecordedRoll&) = default;
};

struct MatchRecord {
  std::string room;
  std::string match;
  std::string digest;  // 64 hex digits, published when the room was made
  std::string seed;    // 64 hex digits, revealed at the end
  std::vector<std::string> contributions;
  float playerTime = 0;  // the turn time the bot script was drawn for; 0: no bot script
  std::string botScript;  // "bt" as the room published it; empty: none
  std::vector<RecordedRoll> rolls;
};

// Parses a record strictly: every field within its limits, hex fields of the right length.
std::variant<MatchRecord, std::string> parseMatchRecord(std::string_view text);
std::string encodeMatchRecord(const MatchRecord& record);

struct RollCheck {
  bool digestMatches = false;
  // Rolls that recompute to the recorded value, counted until the first that does not.
  std::size_t rollsVerified = 0;
  std::optional<RecordedRoll> firstBadRoll;
  bool ok() const { return digestMatches && !firstBadRoll; }
};

// Checks that the seed hashes to the digest and that every roll is the value the seed, the
// contributions and its counter give.
RollCheck verifyRolls(const MatchRecord& record);

}  // namespace vn::protocol::dice
