#include "board/rules/Rules.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace vn::rules {
namespace {

[[maybe_unused]] bool validValue(int value) {
  return value >= kMinDiceValue && value <= kMaxDiceValue;
}

void linkPair(Board& board, PawnId main, PawnId partner) {
  Pawn& m = board.pawn(main);
  Pawn& q = board.pawn(partner);
  m.pawnInJoint = partner.pawn;
  m.mainInJoint = true;
  q.pawnInJoint = main.pawn;
  q.mainInJoint = false;
}

void unlinkPair(Board& board, PawnId p) {
  Pawn& pw = board.pawn(p);
  if (!pw.inPair()) return;
  Pawn& partner = board.pawn(board.partnerOf(p));
  partner.pawnInJoint = kNoPartner;
  partner.mainInJoint = false;
  pw.pawnInJoint = kNoPartner;
  pw.mainInJoint = false;
}

void sendOneToBase(Board& board, PawnId p) {
  Pawn& pw = board.pawn(p);
  if (pw.isOnBoard() && !pw.travelling) board.cell(board.cellOf(p)).pawns.remove(p);
  pw.currentPosition = kBasePosition;
  pw.travelling = false;
}

// Finishing cell reached: the pawn is counted; the seat's race may end here.
void countIfFinished(Board& board, PawnId p, LandingResult& r) {
  if (board.pawn(p).currentPosition != kFinishIndex || r.seatFinished) return;
  Seat& seat = board.seat(p.seat);
  ++seat.finishedPawns;
  r.finished.push_back(p);
  if (seat.finishedPawns >= pawnsNeededToFinish(board.mode())) {
    seat.state = SeatState::Finished;
    r.seatFinished = true;
    r.carriesTurnOn = false;
  } else {
    r.extraRoll = true;
  }
}

void checkConsistent([[maybe_unused]] const Board& board) {
  assert(board.isConsistent() && "the board model broke an invariant");
}

}  // namespace

namespace {

// Master: pairs move by half the value and pairs block.
bool canMoveWithPairs(const Board& board, PawnId p, int value) {
  const Pawn& pw = board.pawn(p);
  if (!pw.isOnBoard()) return value == kLeaveBaseValue;
  int steps = value;
  if (pw.inPair()) {
    if (steps % 2 != 0) return false;
    steps /= 2;
  }
  const int from = pw.currentPosition;
  const int destination = from + steps;
  if (destination < kPathLength) {
    const PawnList& there = board.cell(board.pathCellOf(p.seat, destination)).pawns;
    if (there.size() == 2 && board.pawn(there[0]).inPair()) {
      // A pair may take another seat's pair; nothing else lands on a pair.
      return pw.inPair() && there[0].seat != p.seat;
    }
  }
  const int lastChecked = std::min(destination, kFinishIndex);
  for (int i = from + 1; i <= lastChecked; ++i) {
    if (board.isBlockade(board.pathCellOf(p.seat, i))) return false;
  }
  if (from == kFinishIndex) return false;
  if (destination > kFinishIndex) return false;  // a pawn finishes only on the exact value
  return destination <= kLastTrackIndex || board.seat(p.seat).canEnterHome;
}

}  // namespace

namespace {

// Classic and Quick: nothing blocks, only base, overshoot and the home lock matter. Written
// without branches, as the answer is different for nearly every pawn and value.
constexpr bool canMoveWithoutPairs(int from, int value, bool homeShut) {
  // The farthest path index the pawn may reach; a pawn in base (-1) reads as a huge unsigned
  // start and never passes the test for a move along the path.
  const int farthest = homeShut ? kLastTrackIndex : kFinishIndex;
  const bool onBoardMove = static_cast<unsigned>(from) <= static_cast<unsigned>(farthest - value);
  const bool inBase = from == kBasePosition;
  return (inBase & (value == kLeaveBaseValue)) | onBoardMove;
}

bool homeShut(const Board& board, int seat) {
  return needToKillOpponentToEnterHome(board.mode()) & !board.seat(seat).canEnterHome;
}

// `canMoveWithoutPairs` for every home lock, value and path index (base first), so that a
// seat's four pawns are four look-ups.
constexpr auto kMovableWithoutPairs = [] {
  std::array<std::array<std::array<std::uint8_t, kPathLength + 1>, kMaxDiceValue + 1>, 2> t{};
  for (int shut = 0; shut < 2; ++shut) {
    for (int value = kMinDiceValue; value <= kMaxDiceValue; ++value) {
      for (int from = kBasePosition; from < kPathLength; ++from) {
        t[shut][value][from + 1] = canMoveWithoutPairs(from, value, shut != 0) ? 1 : 0;
      }
    }
  }
  return t;
}();

}  // namespace

bool canMove(const Board& board, PawnId p, int value) {
  assert(board.validPawn(p) && validValue(value) && "a seat's own pawn and a dice value");
  assert(!board.pawn(p).travelling && "legality is asked of resting pawns");
  if (pairsAllowed(board.mode())) return canMoveWithPairs(board, p, value);
  return canMoveWithoutPairs(board.pawn(p).currentPosition, value, homeShut(board, p.seat));
}

PawnMask movablePawns(const Board& board, int seat, int value) {
  assert(board.validPawn(pawnId(seat, 0)) && validValue(value) && "a seat and a dice value");
  unsigned bits = 0;
  if (pairsAllowed(board.mode())) {
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      bits |= (canMoveWithPairs(board, pawnId(seat, i), value) ? 1u : 0u) << i;
    }
  } else {
    // The seat's home lock is read once for its four pawns.
    // Indexed by path index: base (-1) reads the table's first entry.
    const std::uint8_t* movable =
        kMovableWithoutPairs[homeShut(board, seat) ? 1 : 0][value].data() + 1;
    const Seat& s = board.seat(seat);
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      assert(!s.pawns[i].travelling && "legality is asked of resting pawns");
      bits |= static_cast<unsigned>(movable[s.pawns[i].currentPosition]) << i;
    }
  }
  return PawnMask(seat, bits);
}

namespace {

// The bot score of a move, without asking whether the pawn may move at all: a pawn that may
// not still gets a score (read from cells within its path), which its caller throws away.
// Written without branches: which rule decides differs from pawn to pawn and roll to roll.
int scoreOf(const Board& board, PawnId p, int value) {
  const Pawn& pw = board.pawn(p);
  const int from = pw.currentPosition;
  const bool inBase = from == kBasePosition;
  const int steps = pw.inPair() ? value / 2 : value;
  const int destination = from + steps;
  const Cell& here = board.cell(board.pathCellOf(p.seat, std::max(from, 0)));
  const Cell& there =
      board.cell(board.pathCellOf(p.seat, std::clamp(destination, 0, kFinishIndex)));
  // From the weakest reason to the strongest: a later one overrides an earlier one.
  int score = here.isProtectedPlace ? kScoreLeaveSafety : kScoreOther;
  score = there.pawns.empty() ? score : kScoreMeetOpponent;
  score = there.pawns.countOfSeat(p.seat) > 0 ? kScoreJoinOwnPawn : score;
  score = !here.isProtectedPlace && there.isProtectedPlace ? kScoreReachSafety : score;
  score = destination >= kPathLength ? kScoreOther : score;
  score = destination == kFinishIndex ? kScoreFinish : score;
  const bool quickHomeOpen = board.mode() == GameMode::Quick && board.seat(p.seat).canEnterHome;
  score = quickHomeOpen ? kScoreQuickHomeOpen : score;
  const int fromBase = value == kLeaveBaseValue ? kScoreLeaveBase : kScoreInBase;
  return inBase ? fromBase : score;
}

}  // namespace

int moveScore(const Board& board, PawnId p, int value) {
  assert(board.validPawn(p) && validValue(value) && "a seat's own pawn and a dice value");
  [[maybe_unused]] const Pawn& pw = board.pawn(p);
  assert((!pw.isOnBoard() || pw.currentPosition + (pw.inPair() ? value / 2 : value) < kPathLength) &&
         "only movable pawns are scored");
  return scoreOf(board, p, value);
}

namespace {

// Fills a plan made afresh: written in place, the plan of a whole move costs a few stores.
void fillPlan(const Board& board, PawnId chosen, int value, MovePlan& plan) {
  assert(board.validPawn(chosen) && validValue(value) && "a seat's own pawn and a dice value");
  const Pawn& pw = board.pawn(chosen);
  if (!pw.isOnBoard()) {
    plan.fromBase = true;
    plan.travellers[0] = chosen;
    plan.travellerCount = 1;
    plan.toCell = board.pathCellOf(chosen.seat, 0);
    return;
  }
  plan.departsCell = true;
  plan.fromCell = board.cellOf(chosen);
  if (pw.inPair()) {
    plan.travellers = {board.partnerOf(chosen), chosen};
    plan.travellerCount = 2;
    plan.cells = value / 2;
  } else {
    plan.travellers[0] = chosen;
    plan.travellerCount = 1;
    plan.cells = value;
  }
  plan.toCell = board.pathCellOf(chosen.seat, pw.currentPosition + plan.cells);
}

}  // namespace

MovePlan planMove(const Board& board, PawnId chosen, int value) {
  MovePlan plan;
  fillPlan(board, chosen, value, plan);
  return plan;
}

void departCell(Board& board, PawnId p, int cells) {
  Pawn& pw = board.pawn(p);
  assert(!pw.travelling && "a pawn starts one move at a time");
  if (!pw.isOnBoard()) {
    pw.currentPosition = 0;
  } else {
    assert(pw.currentPosition + cells <= kFinishIndex && "a move stays on the path");
    board.cell(board.cellOf(p)).pawns.remove(p);
    pw.currentPosition = static_cast<std::int8_t>(pw.currentPosition + cells);
  }
  pw.travelling = true;
}

MovePlan startMove(Board& board, PawnId chosen, int value) {
  const MovePlan plan = planMove(board, chosen, value);
  for (int i = 0; i < plan.travellerCount; ++i) departCell(board, plan.travellers[i], plan.cells);
  return plan;
}

PawnList sendToBase(Board& board, PawnId p) {
  PawnList sent;
  const Pawn& pw = board.pawn(p);
  if (pw.inPair()) {
    const PawnId partner = board.partnerOf(p);
    unlinkPair(board, p);
    sendOneToBase(board, partner);
    sent.push_back(p);
    sent.push_back(partner);
  } else {
    sent.push_back(p);
  }
  sendOneToBase(board, p);
  return sent;
}

void removeSeatFromPlay(Board& board, int seat) {
  Seat& s = board.seat(seat);
  if (s.state == SeatState::Playing) {
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      const PawnId p = pawnId(seat, i);
      if (board.pawn(p).isOnBoard()) sendToBase(board, p);
    }
  }
  if (s.state != SeatState::Finished) s.state = SeatState::Left;
  checkConsistent(board);
}

LandingResult arrive(Board& board, PawnId p) {
  assert(board.validPawn(p) && "a pawn of the board");
  LandingResult r;
  Pawn& pw = board.pawn(p);
  // The way back to base ends, or a hop ended for a pawn that no longer travels.
  if (!pw.travelling || !pw.isOnBoard()) {
    pw.travelling = false;
    return r;
  }
  pw.travelling = false;
  const CellId cellId = board.cellOf(p);
  Cell& cell = board.cell(cellId);
  cell.pawns.push_back(p);
  if (pw.inPair() && !pw.mainInJoint) {
    r.waitsForMain = true;
    return r;
  }
  r.landed = true;
  bool carryOn = true;
  const int n = cell.pawns.size();
  const bool pairs = pairsAllowed(board.mode());

  if (!cell.isProtectedPlace && n >= 2) {
    const PawnList before = cell.pawns;
    for (int i = n - 2; i >= 0; --i) {
      const PawnId q = before[i];
      if (!cell.pawns.contains(q)) continue;  // went home with its captured partner
      if (q.seat == p.seat) {
        // A pawn that is already paired keeps its partner; linking it again would break
        // the pair on both sides.
        if (pairs && !pw.inPair() && !board.pawn(q).inPair()) {
          linkPair(board, p, q);
          r.pairFormed = true;
          r.partner = q;
        }
      } else if (cell.pawns.countOfSeat(q.seat) == 1 || pairs) {
        r.extraRoll = true;
        Seat& mover = board.seat(p.seat);
        if (!mover.canEnterHome) r.homeUnlocked = true;
        mover.canEnterHome = true;
        for (PawnId sent : sendToBase(board, q)) r.captured.push_back(sent);
      }
    }
  }

  // The partner already standing here never ran its own landing: it does so now, after
  // the main member, so the pair's turn is carried on once, by the landing that ends last.
  bool partnerLandsNow = false;
  if (cell.isProtectedPlace && pw.inPair()) {
    const PawnId partner = board.partnerOf(p);
    unlinkPair(board, p);
    r.pairDissolved = true;
    r.partner = partner;
    carryOn = false;
    partnerLandsNow = !board.pawn(partner).travelling;
  }
  r.layOutCell = !pw.inPair();
  countIfFinished(board, p, r);
  if (partnerLandsNow && !r.seatFinished) {
    carryOn = true;
    countIfFinished(board, r.partner, r);
  }
  r.carriesTurnOn = carryOn && !r.seatFinished;
  checkConsistent(board);
  return r;
}

MoveResult applyMove(Board& board, PawnId chosen, int value) {
  MoveResult m;
  fillPlan(board, chosen, value, m.plan);
  for (int i = 0; i < m.plan.travellerCount; ++i) departCell(board, m.plan.travellers[i], m.plan.cells);
  for (int i = 0; i < m.plan.travellerCount; ++i) {
    const LandingResult r = arrive(board, m.plan.travellers[i]);
    for (PawnId q : r.captured) m.captured.push_back(q);
    m.homeUnlocked |= r.homeUnlocked;
    m.pairFormed |= r.pairFormed;
    m.pairDissolved |= r.pairDissolved;
    m.seatFinished |= r.seatFinished;
    m.extraRoll |= r.extraRoll;
    m.carriesTurnOn |= r.carriesTurnOn;
  }
  m.finished = board.pawn(chosen).currentPosition == kFinishIndex;
  if (m.seatFinished) m.carriesTurnOn = false;
  checkConsistent(board);
  return m;
}

DiceReaction reactToDiceValue(const Board& board, TurnState& turn, int seat, int value) {
  assert(seat >= 0 && seat < board.seatCount() && validValue(value) && "a seat and a value");
  DiceReaction r;
  if (value == kLeaveBaseValue) {
    turn.nextShotPossible = true;
    if (++turn.sixStepsCount == kSixesThatEndTheTurn) {
      turn.nextShotPossible = false;
      r.choice = DiceChoice::ThirdSix;
      return r;
    }
  } else {
    turn.sixStepsCount = 0;
    turn.nextShotPossible = false;
  }
  r.movable = movablePawns(board, seat, value);
  const int count = r.movable.size();
  if (count == 2 && board.pawn(r.movable[1]).inPair()) {
    const PawnId last = r.movable[1];
    r.choice = DiceChoice::Automatic;
    r.pawn = board.pawn(last).mainInJoint ? board.partnerOf(last) : last;
  } else if (count == 1) {
    r.choice = DiceChoice::Automatic;
    r.pawn = r.movable[0];
  } else if (count == 0) {
    r.choice = DiceChoice::None;
  } else {
    r.choice = DiceChoice::Choose;
  }
  return r;
}

PawnId chooseBotPawn(const Board& board, PawnMask movable, int value) {
  assert(!movable.empty() && "a choice among movable pawns");
  assert(board.validPawn(pawnId(movable.seat(), 0)) && validValue(value) && "a seat and a value");
  // Every pawn of the seat is scored and the unmovable ones are dropped: four fixed steps
  // with no branch on which pawns may move.
  int best = 0;
  int bestScore = std::numeric_limits<int>::min();
  for (int i = 0; i < kPawnsPerSeat; ++i) {
    const int score = (movable.bits() >> i & 1u) != 0
                          ? scoreOf(board, pawnId(movable.seat(), i), value)
                          : std::numeric_limits<int>::min();
    best = score > bestScore ? i : best;
    bestScore = std::max(score, bestScore);
  }
  return pawnId(movable.seat(), best);
}

bool isBoardFrozen(const Board& board) {
  // Without pairs or a home lock a playing seat always has a move: its unfinished pawns
  // step by one, or leave base on a six.
  if (!pairsAllowed(board.mode()) && !needToKillOpponentToEnterHome(board.mode())) return false;
  if (board.playingSeatCount() == 0) return false;
  for (int s = 0; s < board.seatCount(); ++s) {
    if (board.seat(s).state != SeatState::Playing) continue;
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      const PawnId p = pawnId(s, i);
      if (!board.pawn(p).isOnBoard()) return false;  // it leaves on a six
      for (int v = kMinDiceValue; v <= kMaxDiceValue; ++v) {
        if (canMove(board, p, v)) return false;
      }
    }
  }
  return true;
}

namespace {

// The path index at which seat `s` visits track cell `cell`, or -1.
int pathIndexOfTrackCell(const Board& board, int s, CellId cell) {
  const int index =
      (cell - board.seat(s).boardPosition * kTrackOffsetPerPosition + 2 * kTrackCellCount) %
      kTrackCellCount;
  return index <= kLastTrackIndex ? index : -1;
}

bool isWallOwner(const Board& board, int s) {
  const Seat& seat = board.seat(s);
  if (seat.state != SeatState::Playing || seat.canEnterHome) return false;
  for (const Pawn& p : seat.pawns) {
    if (p.currentPosition != kLastTrackIndex || !p.inPair()) return false;
  }
  const CellId cell = board.pathCellOf(s, kLastTrackIndex);
  return board.isBlockade(cell) && board.cell(cell).pawns.size() > 2;
}

}  // namespace

bool isBoardWalledIn(const Board& board) {
  if (!pairsAllowed(board.mode())) return false;
  std::array<CellId, kMaxSeats> walls{};
  int wallCount = 0;
  std::array<bool, kMaxSeats> owner{};
  for (int s = 0; s < board.seatCount(); ++s) {
    owner[s] = isWallOwner(board, s);
    if (owner[s]) walls[wallCount++] = board.pathCellOf(s, kLastTrackIndex);
  }
  if (wallCount == 0) return false;
  for (int t = 0; t < board.seatCount(); ++t) {
    if (board.seat(t).state != SeatState::Playing || owner[t]) continue;
    int free = 0;
    for (const Pawn& p : board.seat(t).pawns) {
      bool behind = false;
      for (int w = 0; w < wallCount; ++w) {
        behind |= p.currentPosition < pathIndexOfTrackCell(board, t, walls[w]);
      }
      free += behind ? 0 : 1;
    }
    if (free >= pawnsNeededToFinish(board.mode())) return false;
  }
  return true;
}

std::vector<int> placeSeatsStillPlaying(const Board& board) {
  struct Standing {
    int seat;
    int finished;
    int progress;
  };
  std::vector<Standing> standings;
  for (int s = 0; s < board.seatCount(); ++s) {
    if (board.seat(s).state != SeatState::Playing) continue;
    int progress = 0;
    for (const Pawn& pw : board.seat(s).pawns) progress += pw.currentPosition + 1;
    standings.push_back({s, board.seat(s).finishedPawns, progress});
  }
  std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) {
    if (a.finished != b.finished) return a.finished > b.finished;
    return a.progress > b.progress;
  });
  std::vector<int> places;
  for (const Standing& st : standings) places.push_back(st.seat);
  return places;
}

}  // namespace vn::rules
