/*
 * Checks a match record against its own seed: the rolls go through `verifyRolls`, a recorded bot
 * script is compared with one generated afresh, and `summary` words the outcome.
 */
#include "board/sim/MatchVerifier.h"

#include "board/rules/BotScript.h"
#include "protocol/dice/DiceProof.h"

namespace vn::sim {

namespace dice = protocol::dice;

std::string botScriptFor(const dice::Seed& seed, float playerTime) {
  dice::DrawStream stream(seed, std::string(dice::kBotScriptLabel));
  return rules::generateBotMovesFrom(stream, playerTime);
}

Verification verifyMatch(const dice::MatchRecord& record) {
  Verification v;
  v.rolls = dice::verifyRolls(record);
  if (!record.botScript.empty()) {
    const auto seed = dice::seedFromHex(record.seed);
    // A seed that does not parse counts as a mismatch; the `&&` stops there, so the empty optional
    // is never dereferenced.
    v.botScriptMatches = seed && botScriptFor(*seed, record.playerTime) == record.botScript;
  }
  return v;
}

std::string Verification::summary() const {
  // The first failure found is the only one named: digest, then roll, then script.
  if (!rolls.digestMatches) return "the seed does not match the published digest";
  if (rolls.firstBadRoll) {
    const auto& bad = *rolls.firstBadRoll;
    return "roll " + std::to_string(bad.counter) + " (seat " + std::to_string(bad.seat) +
           ", value " + std::to_string(bad.value) + ") does not match the seed";
  }
  if (!botScriptMatches) return "the bot script does not match the seed";
  return "all " + std::to_string(rolls.rollsVerified) + " rolls verified";
}

}  // namespace vn::sim
