#pragma once
// A finished match as the server stored it, read for a replay: the dice proof, the mode, the
// seats in table order, every match event with its time from the match start, and the
// places. Parsed strictly and bounded; checked (every roll against the revealed seed, every
// recorded roll event against those rolls) before anything is played.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/rules/Mode.h"
#include "board/rules/Parsed.h"
#include "platform/services/realtime/RealtimeEvents.h"
#include "protocol/dice/MatchRecord.h"

namespace vn {

// A match longer than a day is no match a player plays (the record's own bounds are the
// stored record's, protocol/dice/MatchRecord.h).
inline constexpr std::int64_t kReplayEventAtMsMax = 24LL * 3600 * 1000;

struct ReplaySeat {
  int seat = 0;
  std::string id;
  std::string name;
  bool bot = false;
};

struct ReplayEvent {
  std::int64_t seq = 0;
  std::int64_t atMs = 0;  // since the match start
  std::uint8_t code = 0;
  EventContent content;
  int actor = 0;
};

struct ReplayRecord {
  protocol::dice::MatchRecord proof;
  rules::GameMode mode = rules::GameMode::Classic;
  int firstSeat = 0;
  std::int64_t stake = 0;
  std::string currency = "coins";
  std::int64_t startedAt = 0;  // unix ms
  std::int64_t endedAt = 0;
  std::vector<ReplaySeat> seats;    // table order: seats[k].seat == k
  std::vector<ReplayEvent> events;  // in seq order
  std::vector<std::string> places;  // seat ids, first place first

  // The seat of that id, or -1.
  int seatOf(std::string_view id) const;
};

// The record's text as `GET /verify/<match>.json` answers it, read by the stored record's one
// parser; a record without the match around its dice (an older one, or one too long to keep
// its events) is refused, as are seats out of turn order and places that name no seat.
rules::Parsed<ReplayRecord> parseReplayRecord(std::string_view text);

// What keeps a record from being played: a roll that does not follow from the revealed seed,
// a bot script the seed does not give, or a recorded roll event that is not the next verified
// roll. Nothing when every check passes; otherwise one line for the player.
std::optional<std::string> checkReplayRecord(const ReplayRecord& record);

// The seat a dice roll, a move or a turn hand-back names (-1 for any other event or one that
// does not parse).
int SeatNamedBy(const ReplayEvent& event, int seatCount);

// The actor number that played each person's seat, as the seat's own dice rolls, moves and
// turn hand-backs show it (the server stamps every event with its sender).
std::map<int, int> ActorsBySeat(const ReplayRecord& record);

}  // namespace vn
