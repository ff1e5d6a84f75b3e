// The revealed dice of recent matches, by match id, so that /verify/<match id> can show any
// player the proof and let the browser recompute every roll. Rooms on every thread add to
// it; the HTTP handler reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A match the room's referee followed to its end, for the settlement of its stake.
struct MatchResult {
  std::string room;
  std::string match;
  std::int64_t stake = 0;
  int seats = 0;
  std::vector<std::string> places;  // the seats' ids in finishing order, bots included
};

class MatchRecords {
 public:
  void add(const protocol::dice::MatchRecord& record);
  // Who pays a refereed match's prizes; set once before rooms are made. Called from the
  // room's thread: it hands the work on and returns.
  using Settler = std::function<void(const MatchResult&)>;
  void setSettler(Settler settler) { settler_ = std::move(settler); }
  void settle(const MatchResult& result) const {
    if (settler_) settler_(result);
  }
  // The record's JSON text, or nothing when the match is unknown or forgotten.
  std::optional<std::string> find(std::string_view matchId) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> byId_;
  std::deque<std::string> order_;
  std::size_t bytes_ = 0;
  Settler settler_;
};

}  // namespace vn::server::realtime
