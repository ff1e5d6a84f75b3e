/*
 * Plays one match of bot seats from the first roll to the last place. Each pass of the loop takes
 * a value from the shared script, lets the match judge it, moves a pawn if one can move, tells the
 * observer and then settles the turn. One script counter serves every seat, so an extra step for
 * one bot shifts all later rolls.
 */
#include "board/rules/BotMatch.h"

#include <algorithm>

namespace vn::rules {

MatchOutcome playBotMatch(const MatchSetup& setup, MatchObserver* observer) {
  Match match(setup.mode, setup.seats, setup.firstSeat);
  MatchOutcome out;
  int botCounter = 0;
  int rollsWithoutMove = 0;

  while (!match.isOver()) {
    // The bot's pause before its roll takes one script entry, the value the next.
    ++botCounter;
    RollRecord rec;
    rec.seat = match.seatInTurn();
    // The counter is raised first and the read takes the entry after it, so the first roll uses
    // index 2.
    rec.roll = setup.script.diceValueAfter(botCounter);
    ++out.rolls;

    const DiceReaction reaction = match.onDice(rec.roll);
    rec.movable = reaction.movable;
    TurnStep step = TurnStep::PassTurn;
    if (reaction.choice == DiceChoice::Automatic || reaction.choice == DiceChoice::Choose) {
      PawnId chosen = reaction.pawn;
      if (reaction.choice == DiceChoice::Choose) {
        chosen = chooseBotPawn(match.board(), reaction.movable, rec.roll);
        ++botCounter;  // the thinking pause before a scored move
      }
      const MoveOutcome m = match.move(chosen, rec.roll);
      ++out.moves;
      rollsWithoutMove = 0;
      rec.moved = true;
      rec.move = chosen;
      rec.captured = m.result.captured;
      rec.finished = m.result.finished;
      rec.again = m.step == TurnStep::RollAgain;
      step = m.step;
    } else {
      ++rollsWithoutMove;
    }
    if (observer != nullptr) observer->onRoll(rec, match.board());
    if (step != TurnStep::RollAgain && step != TurnStep::MatchOver) match.passTurn();
    // passTurn may just have ended the match, and stalling then would overwrite the end it
    // recorded.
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
