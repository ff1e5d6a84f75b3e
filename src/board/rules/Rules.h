#pragma once
// The rules of one pawn move: legality, the move's start, the landing, bot scores, the
// reaction to a dice value (three sixes, automatic moves) and the frozen board. Scene
// controllers and the simulator call these same functions.
#include <array>
#include <vector>

#include "board/rules/Board.h"

namespace vn::rules {

inline constexpr int kMinDiceValue = 1;
inline constexpr int kMaxDiceValue = 6;
inline constexpr int kLeaveBaseValue = 6;
inline constexpr int kSixesThatEndTheTurn = 3;

inline constexpr int kScoreLeaveBase = 300;
inline constexpr int kScoreInBase = 0;
inline constexpr int kScoreQuickHomeOpen = 500;
inline constexpr int kScoreFinish = 1000;
inline constexpr int kScoreReachSafety = 400;
inline constexpr int kScoreJoinOwnPawn = 700;
inline constexpr int kScoreMeetOpponent = 500;
inline constexpr int kScoreLeaveSafety = -100;
inline constexpr int kScoreOther = 0;

// A pawn in base leaves only on a six. A pair needs an even value and moves half of it. No
// pawn passes or lands on a blockade, except a pair landing on another seat's pair; no pawn
// overshoots its finishing cell; in Master and Quick the home column stays shut until the
// seat has captured. Assumes the pawn is not travelling and 1 <= value <= 6.
bool canMove(const Board& board, PawnId pawn, int value);

// The pawns of `seat` that `canMove` lets move by `value`.
PawnMask movablePawns(const Board& board, int seat, int value);

// The value of moving `pawn` by `value` for a bot; only compared among movable pawns.
int moveScore(const Board& board, PawnId pawn, int value);

// Who travels when `chosen` moves by `value`: a pair's partner starts first, then the
// chosen pawn; both hop `cells` cells (half the value). From base the pawn hops to its
// start cell.
struct MovePlan {
  std::array<PawnId, 2> travellers{};
  int travellerCount = 0;
  int cells = 0;
  bool fromBase = false;
  bool departsCell = false;  // the move leaves `fromCell`, whose pawns are laid out again
  CellId fromCell = 0;
  CellId toCell = 0;
};
MovePlan planMove(const Board& board, PawnId chosen, int value);

// The pawn leaves its cell list and is travelling `cells` cells on (from base: to its start
// cell); its path index names the arrival cell at once.
void departCell(Board& board, PawnId pawn, int cells);

// Plans the move and sends every traveller off (`departCell`), in the plan's order.
MovePlan startMove(Board& board, PawnId chosen, int value);

// What one pawn's arrival did.
struct LandingResult {
  bool landed = false;        // false: back in base, not travelling, or waiting for its main
  bool waitsForMain = false;  // a pair's partner landed; the main member decides
  PawnList captured;          // sent back to base, partners included
  bool homeUnlocked = false;  // the seat's first capture: its home lock goes away
  bool pairFormed = false;
  bool pairDissolved = false;
  PawnId partner{};            // the pawn paired with or parted from
  bool layOutCell = false;     // the arrival cell's pawns are laid out again
  PawnList finished;           // pawns counted home by this landing
  bool seatFinished = false;   // the seat's race is over (it is ranked now)
  bool extraRoll = false;      // a capture or a finished pawn gives another roll
  bool carriesTurnOn = false;  // this landing decides the turn (roll again or hand it back)
};

// The end of a traveller's last hop: the pawn joins its arrival cell's list; captures,
// pairs, protected cells, finishing and the carry-on follow. A pair that lands on a
// protected cell parts, and exactly one of its two landings carries the turn on: the one
// that comes last.
//
// A pawn controller starts a move with `startMove`, animates each traveller's hops, and
// calls `arrive` when that traveller's last hop ends; it then sends `captured` home, swaps
// the pair pictures, lays out the cell when `layOutCell`, plays the home sound for
// `finished`, sets the extra roll, and on the device that plays the turn reports
// `seatFinished` or, with `carriesTurnOn`, rolls again or hands the turn back. Finished
// pawns are counted on every device, so that every board agrees.
LandingResult arrive(Board& board, PawnId pawn);

// A whole move on a resting board: start, then every traveller's arrival in plan order.
struct MoveResult {
  MovePlan plan;
  PawnList captured;
  bool homeUnlocked = false;
  bool pairFormed = false;
  bool pairDissolved = false;
  bool finished = false;  // the chosen pawn stands on its finishing cell
  bool seatFinished = false;
  bool extraRoll = false;
  bool carriesTurnOn = false;
};
MoveResult applyMove(Board& board, PawnId chosen, int value);

// Sends a pawn back to base, and its partner with it; both leave their cell lists and
// their link. Answers the pawns sent.
PawnList sendToBase(Board& board, PawnId pawn);

// A seat's player left: its pawns go home unless the seat had finished.
void removeSeatFromPlay(Board& board, int seat);

// Sixes in a row and the extra roll of the turn under way.
struct TurnState {
  int sixStepsCount = 0;
  bool nextShotPossible = false;
};

inline void startTurn(TurnState& turn) {
  turn.sixStepsCount = 0;
  turn.nextShotPossible = false;
}

enum class DiceChoice : std::uint8_t {
  None,       // no pawn can move: the turn ends
  ThirdSix,   // the third six in a row is not played: the turn ends
  Automatic,  // exactly one pawn, or exactly one pair: `pawn` moves without a choice
  Choose,     // a person taps one of `movable`; a bot takes the best score
};

struct DiceReaction {
  DiceChoice choice = DiceChoice::None;
  PawnMask movable;  // the seat's movable pawns
  PawnId pawn{};     // for Automatic; a pair moves through its partner member
};

// A value is shown for `seat`: a six gives another roll unless it is the third in a row;
// then the seat's movable pawns decide how the move is chosen.
DiceReaction reactToDiceValue(const Board& board, TurnState& turn, int seat, int value);

// The movable pawn with the highest score; the first in seat order on equal scores.
PawnId chooseBotPawn(const Board& board, PawnMask movable, int value);

// No pawn of any playing seat can move with any value: nothing can change any more.
bool isBoardFrozen(const Board& board);

// Master only: a seat that has not captured and whose four pawns stand as two pairs on the
// cell before its home column can never move them again, and nobody may land on or pass
// that cell. Answers true when such walls leave no playing seat a way to bring home the
// pawns it needs, though pawns behind the walls may still shuffle about.
bool isBoardWalledIn(const Board& board);

// The seats still playing when a match cannot go on, in the order they are placed: more
// finished pawns first, then more progress along the path, then seat order.
std::vector<int> placeSeatsStillPlaying(const Board& board);

}  // namespace vn::rules
