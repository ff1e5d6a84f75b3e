// The revealed dice of recent matches, by match id, so that /verify/<match id> can show any
// player the proof and let the browser recompute every roll. Rooms on every thread add to
// it; the HTTP handler reads it. A refereed match's full record also goes to the database,
// where every node finds it.
#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/dice/MatchRecord.h"
#include "services/common/Clock.h"
#include "services/realtime/MatchStore.h"
#include "services/realtime/Referee.h"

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
  StakeCurrency currency = StakeCurrency::Coin;
};

// A staked match the referee has just set up: every player's stake is taken at once.
struct MatchStart {
  std::string room;
  std::string match;
  std::int64_t stake = 0;
  StakeCurrency currency = StakeCurrency::Coin;
  std::vector<std::string> players;  // the players' ids, bots left out
};

// Finished matches waiting for the storage threads at once; beyond it a record is dropped
// with a log line rather than queued without limit.
inline constexpr int kMatchWritesQueuedMax = 1024;

// Where finished matches are kept for good: the database and the threads that write it.
struct MatchKeeping {
  std::shared_ptr<MatchStore> store;
  boost::asio::any_io_executor storage;
  // A player's public name, or nothing; called on the storage threads.
  std::function<std::optional<std::string>(const std::string& playerId)> nameOf;
};

class MatchRecords : public std::enable_shared_from_this<MatchRecords> {
 public:
  explicit MatchRecords(std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>())
      : clock_(std::move(clock)) {}

  void add(const protocol::dice::MatchRecord& record);
  // Set once before rooms are made; without it finished matches stay in memory only.
  void setKeeping(MatchKeeping keeping) { keeping_ = std::move(keeping); }
  // The full record of a refereed match that just ended, from the room's thread: the
  // players' names are looked up and the record written on the storage threads, once.
  void keep(protocol::dice::MatchRecord record);
  const std::shared_ptr<MatchStore>& store() const { return keeping_.store; }
  const Clock& clock() const { return *clock_; }
  // Who pays a refereed match's prizes; set once before rooms are made. Called from the
  // room's thread: it hands the work on and returns.
  using Settler = std::function<void(const MatchResult&)>;
  void setSettler(Settler settler) { settler_ = std::move(settler); }
  void settle(const MatchResult& result) const {
    if (settler_) settler_(result);
  }
  // Who takes a staked match's stakes when it starts; set once before rooms are made. Called
  // from the room's thread: it hands the work on and answers later, on any thread, with the
  // players who could not pay (nobody is charged then; none named when storage failed).
  using Unpaid = std::function<void(std::vector<std::string> unpaid)>;
  using Charger = std::function<void(const MatchStart&, Unpaid)>;
  void setCharger(Charger charger) { charger_ = std::move(charger); }
  // False when nobody takes stakes here (nothing is charged, `unpaid` never runs).
  bool charge(const MatchStart& start, Unpaid unpaid) const {
    if (!charger_) return false;
    charger_(start, std::move(unpaid));
    return true;
  }
  // The record's JSON text, or nothing when the match is unknown or forgotten.
  std::optional<std::string> find(std::string_view matchId) const;

 private:
  // Runs on a storage thread.
  void write(protocol::dice::MatchRecord record);
  // Puts the record's text in place of what is kept under its id, or beside the others.
  void put(const std::string& matchId, std::string text, bool replace);

  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> byId_;
  std::deque<std::string> order_;
  std::size_t bytes_ = 0;
  Settler settler_;
  std::shared_ptr<const Clock> clock_;
  MatchKeeping keeping_;
  std::atomic<int> writesQueued_{0};
  Charger charger_;
};

}  // namespace vn::server::realtime
