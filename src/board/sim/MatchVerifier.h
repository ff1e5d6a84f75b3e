// Checks a match played with server dice from its record: the seed against the published
// digest, every roll, and the bot script the room's bots rolled from.
#pragma once

#include <string>

#include "protocol/dice/DiceProof.h"
#include "protocol/dice/MatchRecord.h"

namespace vn::sim {

struct Verification {
  protocol::dice::RollCheck rolls;
  // True when the record has no bot script or the seed gives exactly the one it holds.
  bool botScriptMatches = true;
  bool ok() const { return rolls.ok() && botScriptMatches; }
  // One line for a player: "all 143 rolls verified", or what failed.
  std::string summary() const;
};

// The bot script a room with this seed plays, for a turn time of `playerTime` seconds.
std::string botScriptFor(const protocol::dice::Seed& seed, float playerTime);

Verification verifyMatch(const protocol::dice::MatchRecord& record);

}  // namespace vn::sim
