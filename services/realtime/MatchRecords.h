// The revealed dice of recent matches, by match id, so that /verify/<match id> can show any
// player the proof and let the browser recompute every roll. Rooms on every thread add to
// it; the HTTP handler reads it.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/dice/MatchRecord.h"

namespace vn::server::realtime {

// Matches kept for verification, in count and in bytes; the oldest is forgotten first.
inline constexpr std::size_t kMatchRecordsKept = 20'000;
inline constexpr std::size_t kMatchRecordBytesKept = 128 * 1024 * 1024;
// A match id: the first 32 hex digits of the room's seed digest, known to every device from
// the start and never shared by two rooms.
inline constexpr std::size_t kMatchIdChars = 32;

std::string matchIdOf(std::string_view digest);
bool isValidMatchId(std::string_view id);

class MatchRecords {
 public:
  void add(const protocol::dice::MatchRecord& record);
  // The record's JSON text, or nothing when the match is unknown or forgotten.
  std::optional<std::string> find(std::string_view matchId) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> byId_;
  std::deque<std::string> order_;
  std::size_t bytes_ = 0;
};

}  // namespace vn::server::realtime
