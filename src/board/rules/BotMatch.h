#pragma once
// One match of bot seats on the rules core alone, turn by turn as the table plays bots:
// rolls from the shared script, moves by the bot choice, three sixes ending a turn.
#include <array>
#include <cstdint>

#include "board/rules/BotScript.h"
#include "board/rules/Match.h"

namespace vn::rules {

// With no move at all for this many rolls the script has entered a loop it never leaves:
// the counter, the seat in turn and the sixes in a row repeat while the board stands still.
inline constexpr int kStalledRolls = kBotScriptLength * kMaxSeats * kSixesThatEndTheTurn + 1;
// A bound on any match, however it loops.
inline constexpr int kMaxRollsPerMatch = 200000;

struct MatchSetup {
  GameMode mode = GameMode::Classic;
  int seats = 4;
  BotScript script;
  int firstSeat = 0;
};

struct RollRecord {
  int seat = 0;
  int roll = 0;
  PawnMask movable;
  bool moved = false;
  PawnId move{};
  PawnList captured;
  bool finished = false;  // the moved pawn reached its finishing cell
  bool again = false;     // the seat rolls again
};

class MatchObserver {
 public:
  virtual ~MatchObserver() = default;
  // After every roll, with the board as the roll left it.
  virtual void onRoll(const RollRecord& roll, const Board& board) = 0;
};

// Stalled here: the script's rolls repeat in a loop that no move breaks, or the roll bound.
struct MatchOutcome {
  std::array<std::int8_t, kMaxSeats> places{};  // seats in finishing order
  int placeCount = 0;
  MatchEnd end = MatchEnd::OneSeatLeft;
  int rolls = 0;
  int moves = 0;
};

MatchOutcome playBotMatch(const MatchSetup& setup, MatchObserver* observer = nullptr);

}  // namespace vn::rules
