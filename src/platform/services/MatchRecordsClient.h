#pragma once
// The signed-in player's finished matches as the server stores them: the list of the last
// ones, and the full record of one (what its proof page answers as JSON). Every answer arrives
// later, on the main thread, as one call of the success or the failure callback.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/BackendClient.h"

namespace vn {

// What the list reads at most: the server answers 1 to 50 matches.
inline constexpr int kMyMatchesMax = 50;
inline constexpr int kMyMatchesDefault = 20;

struct MatchSeatSummary {
  int seat = 0;
  std::string id;
  std::string name;
  bool bot = false;
};

struct MatchSummary {
  std::string match;  // 32 hex digits
  std::string room;
  std::string mode;  // "Classic", "Master" or "Quick"
  std::int64_t stake = 0;
  std::string currency;      // "coins" or "cash"
  std::int64_t endedAt = 0;  // unix ms
  int place = 0;             // the player's place; 0 when he had none
  std::vector<MatchSeatSummary> seats;
};

class MatchRecordsClient {
 public:
  virtual ~MatchRecordsClient() = default;
  // The signed-in player's last `limit` matches (1..kMyMatchesMax), newest first.
  virtual void ListMyMatches(int limit,
                             std::function<void(const std::vector<MatchSummary>&)> onSuccess,
                             ErrorCallback onFailure) = 0;
  // The stored record of a match, as text.
  virtual void FetchRecord(std::string matchId, std::function<void(const std::string&)> onSuccess,
                           ErrorCallback onFailure) = 0;
};

}  // namespace vn
