#include "board/rules/BotMatch.h"

#include <algorithm>

namespace vn::rules {

BotRoll playBotRoll(Match& match, const BotScript& script, int& botCounter) {
  BotRoll out;
  RollRecord& rec = out.record;
  ++botCounter;
  rec.seat = match.seatInTurn();
  rec.roll = script.diceValueAfter(botCounter);
  const DiceReaction reaction = match.onDice(rec.roll);
  rec.movable = reaction.movable;
  if (reaction.choice != DiceChoice::Automatic && reaction.choice != DiceChoice::Choose) {
    return out;
  }
  PawnId chosen = reaction.pawn;
  if (reaction.choice == DiceChoice::Choose) {
    chosen = chooseBotPawn(match.board(), reaction.movable, rec.roll);
    ++botCounter;
  }
  const MoveOutcome m = match.move(chosen, rec.roll);
  rec.moved = true;
  rec.move = chosen;
  rec.captured = m.result.captured;
  rec.finished = m.result.finished;
  rec.again = m.step == TurnStep::RollAgain;
  out.step = m.step == TurnStep::RollAgain || m.step == TurnStep::MatchOver ? m.step
                                                                             : TurnStep::PassTurn;
  return out;
}

MatchOutcome playBotMatch(const MatchSetup& setup, MatchObserver* observer) {
  Match match(setup.mode, setup.seats, setup.firstSeat);
  MatchOutcome out;
  int botCounter = 0;
  int rollsWithoutMove = 0;

  while (!match.isOver()) {
    const BotRoll roll = playBotRoll(match, setup.script, botCounter);
    const RollRecord& rec = roll.record;
    const TurnStep step = roll.step;
    ++out.rolls;
    if (rec.moved) {
      ++out.moves;
      rollsWithoutMove = 0;
    } else {
      ++rollsWithoutMove;
    }
    if (observer != nullptr) observer->onRoll(rec, match.board());
    if (step != TurnStep::RollAgain && step != TurnStep::MatchOver) match.passTurn();
    if (!match.isOver() && (rollsWithoutMove >= kStalledRolls || out.rolls >= kMaxRollsPerMatch)) {
      match.stall();
    }
  }
  const std::span<const std::int8_t> places = match.places();
  std::copy(places.begin(), places.end(), out.places.begin());
  out.placeCount = static_cast<int>(places.size());
  out.end = *match.end();
  return out;
}

}  // namespace vn::rules
