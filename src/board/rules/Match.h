#pragma once
// One match on the rules core: the board, the seat in turn with its sixes and extra roll, and
// the places. The simulator and both tables drive this one state machine: a dice value in
// gives the reaction, a landing in says whether the seat rolls again, hands the turn on or
// finished, and handing the turn on or losing a seat can end the match.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "board/rules/Rules.h"

namespace vn::rules {

// OneSeatLeft: every seat but one finished or left, and that one takes the last place.
// Frozen: no pawn of a playing seat can move with any value. WalledIn: walls before locked
// home columns leave nobody a way home. Stalled: a match that loops without a move, ended by
// its driver. In the last three the seats still playing are placed by their progress.
enum class MatchEnd : std::uint8_t { OneSeatLeft, Frozen, WalledIn, Stalled };

// What follows a landing, a turn hand-over or a seat's departure.
enum class TurnStep : std::uint8_t {
  Wait,          // nothing is decided (a pair's partner landed, or the landing ended no turn)
  RollAgain,     // the seat in turn rolls again
  PassTurn,      // the turn is over: `passTurn` hands it on
  SeatFinished,  // the landing seat brought its last pawn home and is ranked; its turn is over
  MatchOver,     // every place is decided
};

struct Landing {
  LandingResult result;
  TurnStep step = TurnStep::Wait;
};

struct MoveOutcome {
  MoveResult result;
  TurnStep step = TurnStep::Wait;
};

class Match {
 public:
  // `boardPositions[s]` is where seat s sits around the board; `firstSeat` rolls first.
  Match(GameMode mode, std::span<const int> boardPositions, int firstSeat);
  Match(GameMode mode, int seatCount, int firstSeat);
  // A match that goes on from a board as it stands (a position set up, or replayed).
  Match(const Board& board, int firstSeat);

  const Board& board() const { return board_; }
  GameMode mode() const { return board_.mode(); }
  int seatCount() const { return board_.seatCount(); }
  int seatInTurn() const { return current_; }
  const TurnState& turn() const { return turn_; }
  // Seats ranked so far, first place first.
  std::span<const std::int8_t> places() const {
    return {places_.data(), static_cast<size_t>(placeCount_)};
  }
  // 1 for first place; 0 while the seat has no place.
  int placeOf(int seat) const;
  bool isOver() const { return end_.has_value(); }
  std::optional<MatchEnd> end() const { return end_; }
  // Seats neither ranked nor gone.
  int playingSeatCount() const { return board_.playingSeatCount(); }
  bool isPlaying(int seat) const { return board_.seat(seat).state == SeatState::Playing; }
  bool hasLeft(int seat) const { return board_.seat(seat).state == SeatState::Left; }
  // Some pawn is between leaving its cell and the end of its last hop.
  bool anyPawnTravelling() const;

  // The seat in turn starts its turn: no six yet, no extra roll.
  void beginTurn() { startTurn(turn_); }
  // A value is shown for the seat in turn: a six rolls again unless it is the third in a row.
  DiceReaction onDice(int value);
  // A pawn of the seat in turn starts its move (see `startMove` of the rules).
  MovePlan startMove(PawnId chosen, int value);
  // A traveller's last hop ended. A capture or a pawn home gives the seat in turn another
  // roll; a seat that brings its last pawn home is ranked at once, and when one seat is left
  // to play it takes the last place and the match is over. The landing pawn's seat decides,
  // not the seat in turn: a mirrored move may land on a board that already moved on.
  Landing onLanded(PawnId pawn);
  // A whole move on a resting board: start and every traveller's landing.
  MoveOutcome move(PawnId chosen, int value);
  // The turn goes to the next seat still playing and starts afresh. A board that can no
  // longer change (frozen or walled in) ends the match.
  TurnStep passTurn();
  // A seat's player left or was removed: its pawns go home and it takes no place. The turn
  // moves on when it was that seat's; with one seat left the match is over.
  TurnStep removeSeat(int seat);
  // A seat's own device reports it finished though this board did not see it land: it is
  // ranked now, as that device ranked it.
  TurnStep rankSeat(int seat);
  // A pawn sent home outside any landing (its own device says so).
  PawnList sendHome(PawnId pawn);
  // The driver ends a match that loops without end.
  void stall() { placeTheRest(MatchEnd::Stalled); }

 private:
  TurnStep afterLanding(int seat, bool seatFinished, bool extraRoll, bool carriesTurnOn);
  void rank(int seat);
  TurnStep endIfOneSeatLeft();
  void placeTheRest(MatchEnd end);

  Board board_;
  TurnState turn_;
  int current_ = 0;
  std::array<std::int8_t, kMaxSeats> places_{};
  int placeCount_ = 0;
  std::optional<MatchEnd> end_;
};

}  // namespace vn::rules
