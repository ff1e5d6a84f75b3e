// What a device keeps of a match with server dice and what the server reveals at its end:
// the published digest, the revealed seed, the contributions and every roll with its
// counter. Anyone holding it can check every roll (see verifyRolls). The server's stored
// record of a refereed match adds how it was set up, who sat where, every event in order
// and the places; records from before that hold the proof alone.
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
// A stored record's seats, events and names: a long four-seat match sends a few thousand
// events, and a whole record stays within kRecordCharsMax.
inline constexpr std::size_t kRecordSeatsMax = 4;
inline constexpr std::size_t kRecordEventsMax = 20'000;
inline constexpr std::size_t kRecordNameMax = 64;
inline constexpr std::size_t kRecordContentMax = 1024;
inline constexpr std::int64_t kRecordStakeMax = 1'000'000'000'000;

inline constexpr std::string_view kCurrencyCoins = "coins";
inline constexpr std::string_view kCurrencyCash = "cash";

struct RecordedRoll {
  std::int64_t counter = 0;
  int seat = 0;
  int value = 0;
  friend bool operator==(const RecordedRoll&, const RecordedRoll&) = default;
};

// A seat at the table, in the table's seat order: a player's account id or a bot's seat id.
struct RecordedSeat {
  int seat = 0;
  std::string id;
  std::string name;
  bool bot = false;
  friend bool operator==(const RecordedSeat&, const RecordedSeat&) = default;
};

// An event of the match as the room relayed or stamped it: its sequence number in the room,
// when it went out (milliseconds after the match started), its code and content as on the
// wire (nothing, a whole number or a text) and the actor who sent it.
using RecordedContent = std::variant<std::monostate, std::int32_t, std::string>;
struct RecordedEvent {
  std::int64_t seq = 0;
  std::int64_t at = 0;
  int code = 0;
  RecordedContent content;
  int actor = 0;
  friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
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

  // The refereed match around the dice; `mode` empty: a record of the proof alone.
  std::string mode;  // "Classic", "Master" or "Quick"
  int firstSeat = 0;
  std::int64_t stake = 0;
  std::string currency;        // "coins" or "cash"
  std::int64_t startedAt = 0;  // Unix milliseconds
  std::int64_t endedAt = 0;
  std::vector<RecordedSeat> seats;
  std::vector<RecordedEvent> events;  // in sequence order
  std::vector<std::string> places;    // seat ids, first place first
  bool hasMatch() const { return !mode.empty(); }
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
