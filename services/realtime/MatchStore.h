// The finished matches kept in the server's database: each refereed match's record once,
// under its match id, and an index of every player's matches for "My matches". Any node on
// the same database answers for every node's matches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/dice/MatchRecord.h"

namespace vn::server::realtime {

// Matches kept for each player, newest first: a record stays while any of its players still
// has it among his newest, and until the store has written kMatchRecordsStoredMax newer ones.
inline constexpr int kMatchesKeptPerPlayer = 200;
inline constexpr std::int64_t kMatchRecordsStoredMax = 50'000;
// Matches one "My matches" answer lists at most, and when the request names no number.
inline constexpr int kMyMatchesMax = 50;
inline constexpr int kMyMatchesDefault = 20;

struct MatchRetention {
  int perPlayer = kMatchesKeptPerPlayer;
  std::int64_t total = kMatchRecordsStoredMax;
};

// One finished match as it is written: the columns "My matches" lists and the record itself.
struct StoredMatch {
  std::string match;
  std::string room;
  std::string mode;
  std::int64_t stake = 0;
  std::string currency;
  std::int64_t endedAt = 0;  // Unix milliseconds
  std::string seats;         // the record's "seats" as JSON text
  std::string record;        // the record's JSON text
  // The people who played it (bots are nobody's) and their places, 1 for the first, 0 for
  // none.
  std::vector<std::pair<std::string, int>> players;
};

// A line of one player's "My matches".
struct MatchSummary {
  std::string match;
  std::string room;
  std::string mode;
  std::int64_t stake = 0;
  std::string currency;
  std::int64_t endedAt = 0;
  int place = 0;
  std::string seats;  // JSON text
};

// The written form of a finished match's full record.
StoredMatch storedMatchOf(const protocol::dice::MatchRecord& record, std::string recordText);

// Database errors are thrown; callers run on the storage threads and answer or log them.
class MatchStore {
 public:
  virtual ~MatchStore() = default;
  // Writes the match with its players' index and prunes what the retention no longer keeps,
  // in one transaction. False when the match was written before: nothing changes then.
  virtual bool add(const StoredMatch& match) = 0;
  virtual std::optional<std::string> record(std::string_view matchId) = 0;
  // The player's newest matches first, at most `limit`.
  virtual std::vector<MatchSummary> matchesOf(std::string_view playerId, int limit) = 0;
};

}  // namespace vn::server::realtime
