// Texts peers send into a match: board events and the bots' shared script.
#include "board/rules/BoardEvents.h"
#include "board/rules/BotScript.h"
#include "fuzz/FuzzTargets.h"

namespace vn::fuzz {

int boardEvents(const std::uint8_t* data, std::size_t size) {
  const auto text = textOf(data, size);
  // Each text is read for both table sizes, because the valid seats depend on them: seat 3 is fine
  // among four, but with two seats only 0 and 1 pass.
  for (int seats : {2, 4}) {
    if (auto roll = rules::parseDiceRoll(text, seats)) {
      check(roll.value->seat >= 0 && roll.value->seat < seats, "a dice roll names a seat");
    }
    if (auto move = rules::parsePawnMove(text, seats)) {
      check(move.value->seat >= 0 && move.value->seat < seats, "a pawn move names a seat");
    }
    if (auto remove = rules::parsePawnRemove(text, seats)) {
      check(remove.value->seat >= 0 && remove.value->seat < seats, "a removal names a seat");
    }
  }
  return 0;
}

int botScripts(const std::uint8_t* data, std::size_t size) {
  if (auto script = rules::extractBotMoves(textOf(data, size))) {
    // Counters run from 0 to kBotScriptLength - 1, the positions asked of the script.
    for (int counter = 0; counter < rules::kBotScriptLength; ++counter) {
      const int value = script.value->diceValueAfter(counter);
      check(value >= 1 && value <= 6, "a scripted dice value is a die's");
      const float pause = script.value->delayAfter(counter);
      // Both comparisons are false for NaN, so a pause that is not a number breaks this too.
      check(pause >= 0.0f && pause <= rules::kMaxBotPauseSeconds, "a scripted pause is bounded");
    }
  }
  return 0;
}

}  // namespace vn::fuzz
