#include "board/rules/BotMatch.h"

#include <cassert>

namespace vn::rules {
namespace {

int nextPlayingSeat(const Board& board, int current) {
  int s = current;
  for (int k = 0; k < board.seatCount(); ++k) {
    s = s + 1 == board.seatCount() ? 0 : s + 1;
    if (board.seat(s).state == SeatState::Playing) return s;
  }
  return current;
}

void placeTheRest(const Board& board, MatchOutcome& out) {
  for (int s : placeSeatsStillPlaying(board))
    out.places[out.placeCount++] = static_cast<std::int8_t>(s);
}

}  // namespace

MatchOutcome playBotMatch(const MatchSetup& setup, MatchObserver* observer) {
  Board board(setup.mode, setup.seats);
  MatchOutcome out;
  TurnState turn;
  startTurn(turn);
  int botCounter = 0;
  int current = setup.firstSeat;
  int rollsWithoutMove = 0;

  while (true) {
    // The bot's pause before its roll takes one script entry, the value the next.
    ++botCounter;
    RollRecord rec;
    rec.seat = current;
    rec.roll = setup.script.diceValueAfter(botCounter);
    ++out.rolls;

    const DiceReaction reaction = reactToDiceValue(board, turn, current, rec.roll);
    rec.movable = reaction.movable;
    bool turnPasses = true;
    bool over = false;
    if (reaction.choice == DiceChoice::Automatic || reaction.choice == DiceChoice::Choose) {
      PawnId chosen = reaction.pawn;
      if (reaction.choice == DiceChoice::Choose) {
        chosen = chooseBotPawn(board, reaction.movable.view(), rec.roll);
        ++botCounter;  // the thinking pause before a scored move
      }
      const MoveResult m = applyMove(board, chosen, rec.roll);
      ++out.moves;
      rollsWithoutMove = 0;
      rec.moved = true;
      rec.move = chosen;
      rec.captured = m.captured;
      rec.finished = m.finished;
      if (m.extraRoll) turn.nextShotPossible = true;
      if (m.seatFinished) {
        out.places[out.placeCount++] = static_cast<std::int8_t>(current);
        if (board.playingSeatCount() <= 1) {
          placeTheRest(board, out);
          over = true;
        }
      } else if (m.carriesTurnOn && turn.nextShotPossible) {
        turnPasses = false;
        rec.again = true;
      }
    } else {
      ++rollsWithoutMove;
    }
    if (observer != nullptr) observer->onRoll(rec, board);
    if (over) {
      out.end = MatchEnd::OneSeatLeft;
      return out;
    }
    if (turnPasses) {
      current = nextPlayingSeat(board, current);
      startTurn(turn);
      const bool frozen = isBoardFrozen(board);
      if (frozen || isBoardWalledIn(board)) {
        placeTheRest(board, out);
        out.end = frozen ? MatchEnd::Frozen : MatchEnd::WalledIn;
        return out;
      }
    }
    if (rollsWithoutMove >= kStalledRolls || out.rolls >= kMaxRollsPerMatch) {
      placeTheRest(board, out);
      out.end = MatchEnd::Stalled;
      return out;
    }
  }
}

}  // namespace vn::rules
