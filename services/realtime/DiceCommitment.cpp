/*
 * Players' contributions are collected until the first roll() freezes them; from then on each
 * value comes from the seed, a rising counter and that frozen list. The counter doubles as the
 * state flag: above zero, contribute() refuses and contributions() returns the frozen copy.
 */
#include "services/realtime/DiceCommitment.h"

#include <algorithm>

#include "board/rules/BotScript.h"
#include "protocol/dice/MatchRecord.h"
#include "services/realtime/RealtimeLimits.h"

namespace vn::server::realtime {

namespace dice = protocol::dice;

DiceCommitment::DiceCommitment(const dice::Seed& seed)
    : seed_(seed), digest_(dice::seedDigest(seed)) {}

std::string DiceCommitment::botScript(float playerTime) const {
  dice::DrawStream stream(seed_, std::string(dice::kBotScriptLabel));
  return rules::generateBotMovesFrom(stream, playerTime);
}

DiceCommitment::Contribution DiceCommitment::contribute(int actor, std::string_view hex) {
  if (!dice::isValidContribution(hex)) return Contribution::Malformed;
  if (counter_ > 0 || revealed_) return Contribution::TooLate;
  const bool given = std::any_of(contributions_.begin(), contributions_.end(),
                                 [&](const auto& c) { return c.first == actor; });
  if (given) return Contribution::AlreadyGiven;
  if (contributions_.size() >= dice::kContributionsMax) return Contribution::TooLate;
  contributions_.emplace_back(actor, std::string(hex));
  // Sorting by actor makes the list independent of arrival order: actor 3 then actor 1 still
  // yields 1, 3.
  std::sort(contributions_.begin(), contributions_.end());
  return Contribution::Accepted;
}

std::optional<DiceCommitment::Roll> DiceCommitment::roll(int seat) {
  if (revealed_) return std::nullopt;
  if (counter_ >= kRoomRollsMax) return std::nullopt;
  // Must run before the counter rises: contributions() returns frozen_ itself once counter_ is
  // above zero, so a later copy would stay empty. The first roll therefore carries counter 1.
  if (counter_ == 0) frozen_ = contributions();
  ++counter_;
  const Roll roll{counter_, dice::rollValue(seed_, counter_, frozen_)};
  rolls_.push_back({roll.counter, seat, roll.value});
  return roll;
}

std::string DiceCommitment::seedHex() const { return dice::toHex(seed_); }

std::vector<std::string> DiceCommitment::contributions() const {
  if (counter_ > 0) return frozen_;
  std::vector<std::string> out;
  for (const auto& c : contributions_) out.push_back(c.second);
  return out;
}

}  // namespace vn::server::realtime
