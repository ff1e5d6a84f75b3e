/*
 * Holds the pawn lists' reordering, the shared starting layout, the board's construction and a
 * full check of its state. A Board copies its cells and its seats' paths out of the shared layout,
 * so play on one board does not touch another. The lists, the per-seat counts and the pawns' own
 * fields describe the same facts, and isConsistent compares the lists with the pawns.
 */
#include "board/rules/Board.h"

#include <cassert>

namespace vn::rules {

// Puts a pawn ahead of those already there: [A, B] becomes [p, A, B]. The first place matters
// because isBlockade looks only at entry 0.
void PawnList::push_front(PawnId p) {
  assert(count_ < kCapacity && "a cell holds at most every pawn of the board");
  assert(p.seat >= 0 && p.seat < kMaxSeats && "a pawn of a seat of the board");
  // Copies from the back, so no entry is overwritten before it has moved.
  for (int i = count_; i > 0; --i) items_[i] = items_[i - 1];
  items_[0] = p;
  ++count_;
  ++seatCounts_[p.seat];
}

void PawnList::remove(PawnId p) {
  for (int i = 0; i < count_; ++i) {
    if (items_[i] == p) {
      // Closes the gap by shifting instead of moving the last entry in, which keeps the order of
      // arrival.
      for (int j = i + 1; j < count_; ++j) items_[j - 1] = items_[j];
      --count_;
      --seatCounts_[p.seat];
      return;
    }
  }
}

std::array<int, kMaxSeats> defaultBoardPositions(int seatCount) {
  if (seatCount == 2) return {0, 2, 1, 3};
  return {0, 1, 2, 3};
}

namespace {

// The empty cells and every board position's path, worked out once: a simulator sets up a
// board for every match.
struct Layout {
  std::array<Cell, kCellCount> cells{};
  std::array<std::array<CellId, kPathLength>, kBoardPositions> paths{};
};

const Layout& layout() {
  // Built on the first call; the language runs this initialisation once even if several threads
  // arrive together.
  static const Layout table = [] {
    Layout t;
    for (int c = 0; c < kCellCount; ++c) {
      t.cells[c].isProtectedPlace = isProtectedCell(static_cast<CellId>(c));
    }
    for (int position = 0; position < kBoardPositions; ++position) {
      for (int i = 0; i < kPathLength; ++i) t.paths[position][i] = pathCell(position, i);
    }
    return t;
  }();
  return table;
}

}  // namespace

Board::Board(GameMode mode, std::span<const int> boardPositions)
    : mode_(mode), seatCount_(static_cast<int>(boardPositions.size())), cells_(layout().cells) {
  assert(seatCount_ >= kMinSeats && seatCount_ <= kMaxSeats && "two to four seats");
  for (int s = 0; s < seatCount_; ++s) {
    const int position = boardPositions[s];
    assert(position >= 0 && position < kBoardPositions && "board position out of range");
    seats_[s].boardPosition = position;
    paths_[s] = layout().paths[position];
  }
}

// The default table has four entries, and the span passes on just the first seatCount of them. The
// temporary array lives until the delegated constructor has returned.
Board::Board(GameMode mode, int seatCount)
    : Board(mode, std::span<const int>(defaultBoardPositions(seatCount).data(),
                                       static_cast<size_t>(seatCount))) {}

int Board::playingSeatCount() const {
  int n = 0;
  for (int s = 0; s < seatCount_; ++s) n += seats_[s].state == SeatState::Playing ? 1 : 0;
  return n;
}

bool Board::isConsistent() const {
  std::array<int, kMaxSeats * kPawnsPerSeat> listed{};
  for (int c = 0; c < kCellCount; ++c) {
    for (PawnId p : cells_[c].pawns) {
      if (!validPawn(p)) return false;
      const Pawn& pw = pawn(p);
      // The base test comes before cellOf, which would index the path with -1 for a pawn in base.
      if (!pw.isOnBoard() || pw.travelling || cellOf(p) != c) return false;
      // A count, not a flag, so that a pawn listed twice shows up as 2 and fails against the
      // expected 1 below.
      ++listed[p.seat * kPawnsPerSeat + p.pawn];
    }
  }
  for (int s = 0; s < seatCount_; ++s) {
    int atFinish = 0;
    for (int i = 0; i < kPawnsPerSeat; ++i) {
      const PawnId p = pawnId(s, i);
      const Pawn& pw = pawn(p);
      if (pw.currentPosition < kBasePosition || pw.currentPosition >= kPathLength) return false;
      const int expected = pw.isOnBoard() && !pw.travelling ? 1 : 0;
      if (listed[s * kPawnsPerSeat + i] != expected) return false;
      if (!pw.isOnBoard() && pw.travelling) return false;
      // A pair member on the finishing cell waits for its main; it is counted when they part.
      if (pw.currentPosition == kFinishIndex && !pw.travelling && !pw.inPair()) ++atFinish;
      if (pw.inPair()) {
        if (!pairsAllowed(mode_)) return false;
        if (pw.pawnInJoint < 0 || pw.pawnInJoint >= kPawnsPerSeat || pw.pawnInJoint == i) {
          return false;
        }
        const Pawn& partner = pawn(partnerOf(p));
        // The links must point at each other and exactly one of the two is main: if pawn 1 names
        // 3, pawn 3 must name 1.
        if (partner.pawnInJoint != i || partner.mainInJoint == pw.mainInJoint) return false;
        if (!pw.isOnBoard() || partner.currentPosition != pw.currentPosition) return false;
      } else if (pw.mainInJoint) {
        return false;
      }
    }
    if (seats_[s].state != SeatState::Left && seats_[s].finishedPawns != atFinish) return false;
  }
  return true;
}

}  // namespace vn::rules
