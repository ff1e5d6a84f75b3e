/*
 * Runs one match as a state machine over the board, the current turn and the list of places. A
 * value goes through onDice; then move does a whole move at once, or startMove and onLanded split
 * it around the pawn's travel. Both ways meet in afterLanding, which picks the next step but
 * leaves it to the caller to hand the turn on with passTurn. Every end of a match goes through
 * placeTheRest, which sets end_.
 */
#include "board/rules/Match.h"

#include <cassert>

namespace vn::rules {

Match::Match(GameMode mode, std::span<const int> boardPositions, int firstSeat)
    : board_(mode, boardPositions), current_(firstSeat) {
  assert(firstSeat >= 0 && firstSeat < board_.seatCount() && "the first seat sits at the table");
  startTurn(turn_);
}

Match::Match(GameMode mode, int seatCount, int firstSeat)
    : Match(mode,
            std::span<const int>(defaultBoardPositions(seatCount).data(),
                                 static_cast<size_t>(seatCount)),
            firstSeat) {}

Match::Match(const Board& board, int firstSeat) : board_(board), current_(firstSeat) {
  assert(firstSeat >= 0 && firstSeat < board_.seatCount() && "the first seat sits at the table");
  startTurn(turn_);
}

int Match::placeOf(int seat) const {
  for (int k = 0; k < placeCount_; ++k) {
    if (places_[k] == seat) return k + 1;
  }
  return 0;
}

bool Match::anyPawnTravelling() const {
  for (int s = 0; s < board_.seatCount(); ++s) {
    for (const Pawn& p : board_.seat(s).pawns) {
      if (p.travelling) return true;
    }
  }
  return false;
}

DiceReaction Match::onDice(int value) {
  assert(!isOver() && "no dice after the match");
  return reactToDiceValue(board_, turn_, current_, value);
}

MovePlan Match::startMove(PawnId chosen, int value) {
  assert(chosen.seat == current_ && "only the seat in turn moves");
  // The qualifier reaches the free function; the bare name would find this member.
  return rules::startMove(board_, chosen, value);
}

Landing Match::onLanded(PawnId pawn) {
  Landing l;
  l.result = arrive(board_, pawn);
  if (!l.result.landed) return l;
  l.step =
      afterLanding(pawn.seat, l.result.seatFinished, l.result.extraRoll, l.result.carriesTurnOn);
  return l;
}

MoveOutcome Match::move(PawnId chosen, int value) {
  assert(chosen.seat == current_ && "only the seat in turn moves");
  MoveOutcome m{applyMove(board_, chosen, value)};
  m.step =
      afterLanding(chosen.seat, m.result.seatFinished, m.result.extraRoll, m.result.carriesTurnOn);
  return m;
}

TurnStep Match::afterLanding(int seat, bool seatFinished, bool extraRoll, bool carriesTurnOn) {
  if (isOver()) return TurnStep::MatchOver;
  const bool inTurn = seat == current_;
  // The extra roll is stored in the turn, so if this landing answers Wait, a later one that
  // carries the turn on can still give RollAgain.
  if (extraRoll && inTurn) turn_.nextShotPossible = true;
  // Finishing is decided before the extra roll, so a seat that has just finished is not told to
  // roll again.
  if (seatFinished) {
    rank(seat);
    const TurnStep end = endIfOneSeatLeft();
    return end == TurnStep::MatchOver ? end : TurnStep::SeatFinished;
  }
  if (!carriesTurnOn) return TurnStep::Wait;
  return inTurn && turn_.nextShotPossible ? TurnStep::RollAgain : TurnStep::PassTurn;
}

TurnStep Match::passTurn() {
  if (isOver()) return TurnStep::MatchOver;
  int s = current_;
  // One round at most, ending back at the seat in turn if no other plays. With four seats,
  // current_ 2 and seat 3 finished, the search tries 3, then takes 0.
  for (int k = 0; k < board_.seatCount(); ++k) {
    s = s + 1 == board_.seatCount() ? 0 : s + 1;
    if (isPlaying(s)) break;
  }
  current_ = s;
  startTurn(turn_);
  // A board that is both frozen and walled in ends as Frozen, because this test comes first.
  if (isBoardFrozen(board_)) {
    placeTheRest(MatchEnd::Frozen);
    return TurnStep::MatchOver;
  }
  if (isBoardWalledIn(board_)) {
    placeTheRest(MatchEnd::WalledIn);
    return TurnStep::MatchOver;
  }
  return TurnStep::PassTurn;
}

TurnStep Match::removeSeat(int seat) {
  assert(seat >= 0 && seat < board_.seatCount() && "a seat of the table");
  if (isOver()) return TurnStep::MatchOver;
  if (!isPlaying(seat)) return TurnStep::Wait;
  // The seat is not ranked, so places_ can end up with fewer entries than the table has seats.
  removeSeatFromPlay(board_, seat);
  if (endIfOneSeatLeft() == TurnStep::MatchOver) return TurnStep::MatchOver;
  if (seat != current_) return TurnStep::Wait;
  return passTurn();
}

TurnStep Match::rankSeat(int seat) {
  assert(seat >= 0 && seat < board_.seatCount() && "a seat of the table");
  if (isOver()) return TurnStep::MatchOver;
  if (!isPlaying(seat)) return TurnStep::Wait;
  // The state must change before endIfOneSeatLeft counts, or this seat would still count as
  // playing. The turn is not handed on here, even if it was this seat's.
  board_.seat(seat).state = SeatState::Finished;
  rank(seat);
  const TurnStep end = endIfOneSeatLeft();
  return end == TurnStep::MatchOver ? end : TurnStep::SeatFinished;
}

PawnList Match::sendHome(PawnId pawn) { return sendToBase(board_, pawn); }

void Match::rank(int seat) {
  assert(placeOf(seat) == 0 && placeCount_ < kMaxSeats && "a seat is ranked once");
  places_[placeCount_++] = static_cast<std::int8_t>(seat);
}

TurnStep Match::endIfOneSeatLeft() {
  if (playingSeatCount() > 1) return TurnStep::Wait;
  placeTheRest(MatchEnd::OneSeatLeft);
  return TurnStep::MatchOver;
}

void Match::placeTheRest(MatchEnd end) {
  // There is no test for a match already over: callers must check isOver first, since a second
  // call would replace end_.
  for (int s : placeSeatsStillPlaying(board_)) {
    board_.seat(s).state = SeatState::Finished;
    rank(s);
  }
  end_ = end;
}

}  // namespace vn::rules
