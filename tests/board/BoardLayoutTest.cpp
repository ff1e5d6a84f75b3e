/*
 * Checks the geometry of the board and the placing of pawns that share a cell. The path of
 * position 0 is pinned down by landmarks, and the other three positions are then compared with it
 * as quarter turns. Further tests cover shared track cells, protected cells, coordinates and the
 * seating of two players. The last part checks offsets, scales and drawing order within one cell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "board/rules/Board.h"
#include "board/rules/PawnLayout.h"

namespace vn::rules {
namespace {

// The marks are mostly the corners of the path, where a wrong turn would show. Indices up to 50
// lie on the track, 51 to 56 lead up the home column.
TEST(BoardLayout, PositionZeroPathLandmarks) {
  const struct {
    int index;
    GridCell cell;
  } marks[] = {{0, {6, 13}},  {4, {6, 9}},  {5, {5, 8}},  {10, {0, 8}},  {11, {0, 7}},
               {12, {0, 6}},  {17, {5, 6}}, {18, {6, 5}}, {23, {6, 0}},  {24, {7, 0}},
               {25, {8, 0}},  {30, {8, 5}}, {31, {9, 6}}, {36, {14, 6}}, {37, {14, 7}},
               {38, {14, 8}}, {43, {9, 8}}, {44, {8, 9}}, {49, {8, 14}}, {50, {7, 14}},
               {51, {7, 13}}, {55, {7, 9}}, {56, {7, 8}}};
  for (const auto& m : marks) {
    EXPECT_EQ(cellGrid(pathCell(0, m.index)), m.cell) << "index " << m.index;
  }
}

TEST(BoardLayout, OtherPositionsAreQuarterTurns) {
  // A clockwise turn on this 15 by 15 grid takes {col, row} to {14 - row, col}, so the start {6,
  // 13} becomes {1, 6} and then {8, 1}.
  const GridCell starts[] = {{6, 13}, {1, 6}, {8, 1}, {13, 8}};
  const GridCell finishes[] = {{7, 8}, {6, 7}, {7, 6}, {8, 7}};
  for (int pos = 0; pos < kBoardPositions; ++pos) {
    EXPECT_EQ(cellGrid(pathCell(pos, 0)), starts[pos]);
    EXPECT_EQ(cellGrid(pathCell(pos, kFinishIndex)), finishes[pos]);
    for (int i = 0; i < kPathLength; ++i) {
      EXPECT_EQ(cellGrid(pathCell(pos, i)), rotateClockwise(cellGrid(pathCell(0, i)), pos))
          << "position " << pos << " index " << i;
      if (i > 0) {
        const GridCell a = cellGrid(pathCell(pos, i - 1)), b = cellGrid(pathCell(pos, i));
        // The larger of the two differences is taken, so a diagonal hop counts as one cell. Index
        // 4 to 5 is such a hop, from {6, 9} to {5, 8}.
        EXPECT_EQ(std::max(std::abs(a.col - b.col), std::abs(a.row - b.row)), 1)
            << "a hop is one cell, position " << pos << " index " << i;
      }
    }
  }
}

TEST(BoardLayout, CellsAreDistinctAndTheTrackIsShared) {
  std::set<std::pair<int, int>> grid;
  for (int c = 0; c < kCellCount; ++c) {
    const GridCell g = cellGrid(static_cast<CellId>(c));
    grid.insert({g.col, g.row});
  }
  // Two cells on the same grid square would collapse in the set and make it smaller.
  EXPECT_EQ(grid.size(), size_t(kCellCount));
  std::set<int> track;
  for (int pos = 0; pos < kBoardPositions; ++pos) {
    for (int i = 0; i <= kLastTrackIndex; ++i) track.insert(pathCell(pos, i));
  }
  // No single position covers the whole track: position 0 turns from {7, 14} into its home column
  // and so skips {6, 14}. The other positions supply that cell.
  EXPECT_EQ(track.size(), size_t(kTrackCellCount));
  EXPECT_EQ(cellGrid(trackCell(kTrackCellCount - 1)), (GridCell{6, 14}));
}

TEST(BoardLayout, ProtectedAreStartsStarsAndFinishingCells) {
  std::set<std::pair<int, int>> expected;
  for (int pos = 0; pos < kBoardPositions; ++pos) {
    for (int i : {0, kStarIndex, kFinishIndex}) {
      const GridCell g = cellGrid(pathCell(pos, i));
      expected.insert({g.col, g.row});
    }
  }
  // This is the star of position 0: index 5 is {5, 8} and the path runs left from there, reaching
  // column 2 at index 8.
  EXPECT_TRUE(expected.count({2, 8}));
  std::set<std::pair<int, int>> actual;
  for (int c = 0; c < kCellCount; ++c) {
    if (isProtectedCell(static_cast<CellId>(c))) {
      const GridCell g = cellGrid(static_cast<CellId>(c));
      actual.insert({g.col, g.row});
    }
  }
  EXPECT_EQ(actual, expected);
  // Four positions times three kinds of cell, with none of them coinciding.
  EXPECT_EQ(actual.size(), 12u);
}

TEST(BoardLayout, PositionsInBoardUnits) {
  // The origin is the centre of grid cell {7, 7}, a cell is 34 units wide and y points up. The
  // start {6, 13} is one column left and six rows down, which gives {-34, -204}.
  EXPECT_EQ(cellPosition(pathCell(0, kFinishIndex)), (Vec2{0, -34}));
  EXPECT_EQ(cellPosition(pathCell(0, 0)), (Vec2{-34, -204}));
  EXPECT_EQ(baseSpot(0, 0), (Vec2{-187, -119}));
  EXPECT_EQ(baseSpot(0, 3), (Vec2{-119, -187}));
  // The base spots turn with the board as well: a clockwise turn takes {x, y} to {y, -x}, so
  // {-187, -119} becomes {-119, 187}.
  EXPECT_EQ(baseSpot(1, 0), (Vec2{-119, 187}));
  EXPECT_EQ(baseSpot(2, 0), (Vec2{187, 119}));
}

TEST(BoardLayout, TwoSeatsSitOpposite) {
  const Board board(GameMode::Classic, 2);
  // A seat number is not a board position: on a two-seat board seat 1 uses position 2, so paths
  // must be looked up through the board.
  EXPECT_EQ(board.seat(1).boardPosition, 2);
  EXPECT_EQ(board.pathCellOf(1, 0), pathCell(2, 0));
}

struct RowCase {
  int n;
  std::vector<float> xs;
  float online;
  float offline;
};

// GoogleTest finds this overload through the type's namespace and uses it to name the parameter in
// its output, instead of printing raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.n << " pawns"; }

class SharedCell : public ::testing::TestWithParam<RowCase> {};

TEST_P(SharedCell, RowOffsetsAndScales) {
  const RowCase& c = GetParam();
  std::vector<PawnId> pawns;
  // Pawns are dealt around the seats, so the fifth is pawn 1 of seat 0.
  for (int i = 0; i < c.n; ++i) pawns.push_back(pawnId(i % 4, i / 4));
  for (PawnTable table : {PawnTable::Online, PawnTable::Offline}) {
    const SharedCellLayout l = layOutSharedCell(pawns, {100, 50}, 0, table);
    ASSERT_EQ(l.count, c.n);
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(l.placements[i].position.x, 100 + c.xs[i], 0.01) << c.n << " pawns, " << i;
      EXPECT_FLOAT_EQ(l.placements[i].position.y, 50);
      EXPECT_FLOAT_EQ(l.placements[i].scale, table == PawnTable::Online ? c.online : c.offline);
    }
  }
}

// The offsets are centred on the cell with a gap of 20 / n: 10 for two pawns, 5 for four, 4 for
// five. The scales follow no such formula. Offline they go from 0.75 at four pawns up to 0.80 at
// five.
INSTANTIATE_TEST_SUITE_P(Rows, SharedCell,
                         ::testing::Values(RowCase{1, {0}, 1.0f, 1.0f},
                                           RowCase{2, {-5, 5}, 0.95f, 0.95f},
                                           RowCase{3, {-6.667f, 0, 6.667f}, 0.90f, 0.85f},
                                           RowCase{4, {-7.5f, -2.5f, 2.5f, 7.5f}, 0.85f, 0.75f},
                                           RowCase{5, {-8, -4, 0, 4, 8}, 0.80f, 0.80f}));

TEST(SharedCell, LocalPawnsDrawnLastOnTheRight) {
  const std::vector<PawnId> cell{pawnId(2, 0), pawnId(1, 3), pawnId(2, 1), pawnId(3, 0)};
  const SharedCellLayout l = layOutSharedCell(cell, {0, 0}, 2, PawnTable::Online);
  // The local seat is 2, so its pawns move to the end and keep their order among themselves.
  const PawnId expected[] = {pawnId(3, 0), pawnId(1, 3), pawnId(2, 0), pawnId(2, 1)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l.placements[i].pawn, expected[i]) << i;
  EXPECT_EQ(layOutSharedCell({}, {0, 0}, 0, PawnTable::Online).count, 0);
}

}  // namespace
}  // namespace vn::rules
