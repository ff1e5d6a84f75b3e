// A room's server dice: a secret seed drawn when the room is made, whose digest the room
// publishes at once; the players' contributions, frozen at the first roll; every roll drawn
// from both with its counter; and the seed revealed when the match is over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/dice/DiceProof.h"
#include "protocol/dice/MatchRecord.h"

namespace vn::server::realtime {

class DiceCommitment {
 public:
  explicit DiceCommitment(const protocol::dice::Seed& seed);

  const std::string& digest() const { return digest_; }
  // The bot script of the room: drawn from the seed, so no device chooses the bots' dice.
  std::string botScript(float playerTime) const;

  enum class Contribution : std::uint8_t { Accepted, Malformed, AlreadyGiven, TooLate };
  // A player's contribution counts when it is well formed, the player's first, and given
  // before the first roll; contributions count in the order of the players' actor numbers.
  Contribution contribute(int actor, std::string_view hex);

  struct Roll {
    std::int64_t counter = 0;
    int value = 0;
  };
  // The next roll, for `seat`, or nothing once the seed is revealed or the room's rolls are
  // spent. Every roll is kept for the match's record.
  std::optional<Roll> roll(int seat);

  bool isRevealed() const { return revealed_; }
  // Ends the drawing of rolls and gives what anyone needs to check every one.
  void reveal() { revealed_ = true; }
  std::string seedHex() const;
  std::vector<std::string> contributions() const;
  std::int64_t rollCount() const { return counter_; }
  const std::vector<protocol::dice::RecordedRoll>& rolls() const { return rolls_; }

 private:
  protocol::dice::Seed seed_;
  std::string digest_;
  std::vector<std::pair<int, std::string>> contributions_;  // actor, hex; sorted by actor
  std::vector<std::string> frozen_;  // the contributions every roll is drawn with
  std::vector<protocol::dice::RecordedRoll> rolls_;
  std::int64_t counter_ = 0;
  bool revealed_ = false;
};

}  // namespace vn::server::realtime
