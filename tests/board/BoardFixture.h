#pragma once
// Small board states in a few lines: pawns placed straight onto path indices.
#include <gtest/gtest.h>

#include "board/rules/Rules.h"

namespace vn::rules::testing {

struct BoardFixture {
  Board board;

  explicit BoardFixture(GameMode mode = GameMode::Classic, int seats = 4) : board(mode, seats) {}

  BoardFixture& withPawnAt(int seat, int pawn, int pathIndex) {
    const PawnId p = pawnId(seat, pawn);
    board.pawn(p).currentPosition = static_cast<std::int8_t>(pathIndex);
    board.cell(board.cellOf(p)).pawns.push_back(p);
    if (pathIndex == kFinishIndex) ++board.seat(seat).finishedPawns;
    return *this;
  }

  // `partner` arrives first, `main` last, as a pair forms.
  BoardFixture& withPairAt(int seat, int main, int partner, int pathIndex) {
    withPawnAt(seat, partner, pathIndex);
    withPawnAt(seat, main, pathIndex);
    Pawn& m = board.pawn(pawnId(seat, main));
    Pawn& q = board.pawn(pawnId(seat, partner));
    m.pawnInJoint = static_cast<std::int8_t>(partner);
    m.mainInJoint = true;
    q.pawnInJoint = static_cast<std::int8_t>(main);
    return *this;
  }

  BoardFixture& withHomeOpen(int seat) {
    board.seat(seat).canEnterHome = true;
    return *this;
  }

  // The path index of `seat` that lands on the cell seat 0 reaches at `seatZeroIndex`
  // (track cells only).
  int meet(int seat, int seatZeroIndex) const {
    const CellId target = board.pathCellOf(0, seatZeroIndex);
    for (int i = 0; i <= kLastTrackIndex; ++i) {
      if (board.pathCellOf(seat, i) == target) return i;
    }
    ADD_FAILURE() << "seat " << seat << " never visits track index " << seatZeroIndex;
    return 0;
  }

  const PawnList& cellAt(int seat, int pathIndex) const {
    return board.cell(board.pathCellOf(seat, pathIndex)).pawns;
  }
  const Pawn& pawn(int seat, int pawn) const { return board.pawn(pawnId(seat, pawn)); }
};

}  // namespace vn::rules::testing
