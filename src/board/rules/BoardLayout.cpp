/*
 * Derives the place of each cell from one written-out walk, that of position 0; the other
 * positions' home columns and base spots are rotations of it. The grid is worked out at compile
 * time, so cellGrid is a plain array read, and cellPosition and baseSpot both convert grid points
 * through gridToBoard.
 */
#include "board/rules/BoardLayout.h"

#include <cassert>

namespace vn::rules {
namespace {

// Position 0's walk: the start cell (6,13) up the left arm, round the board clockwise on
// screen, down to (7,14), then the home column (7,13)..(7,9) and the finishing cell (7,8).
constexpr std::array<GridCell, kPathLength> makePositionZeroPath() {
  // The order of the loops is the path order: 51 track cells, then the 6 of the home column.
  // Moving one loop would renumber all that follow.
  std::array<GridCell, kPathLength> p{};
  int i = 0;
  for (int r = 13; r >= 9; --r) p[i++] = {6, r};
  for (int c = 5; c >= 0; --c) p[i++] = {c, 8};
  p[i++] = {0, 7};
  for (int c = 0; c <= 5; ++c) p[i++] = {c, 6};
  for (int r = 5; r >= 0; --r) p[i++] = {6, r};
  p[i++] = {7, 0};
  for (int r = 0; r <= 5; ++r) p[i++] = {8, r};
  for (int c = 9; c <= 14; ++c) p[i++] = {c, 6};
  p[i++] = {14, 7};
  for (int c = 14; c >= 9; --c) p[i++] = {c, 8};
  for (int r = 9; r <= 14; ++r) p[i++] = {8, r};
  p[i++] = {7, 14};
  for (int r = 13; r >= 8; --r) p[i++] = {7, r};
  return p;
}

constexpr std::array<GridCell, kCellCount> makeCellGrid() {
  constexpr auto zero = makePositionZeroPath();
  std::array<GridCell, kCellCount> grid{};
  for (int i = 0; i <= kLastTrackIndex; ++i) grid[i] = zero[i];
  // Position 0 turns into its home column at (7,14), so its walk never steps on (6,14), the cell
  // just before its start; it is filled in here.
  grid[kTrackCellCount - 1] = {6, 14};
  for (int pos = 0; pos < kBoardPositions; ++pos) {
    for (int k = 0; k < kHomeColumnLength; ++k) {
      grid[homeColumnCell(pos, k)] = rotateClockwise(zero[kLastTrackIndex + 1 + k], pos);
    }
  }
  return grid;
}

constexpr auto kCellGrid = makeCellGrid();

constexpr std::array<std::array<float, 2>, kPawnsPerSeat> kBaseSpotsPositionZero{
    {{1.5f, 10.5f}, {3.5f, 10.5f}, {1.5f, 12.5f}, {3.5f, 12.5f}}};

}  // namespace

bool isProtectedCell(CellId cell) {
  if (cell >= kTrackCellCount) {
    // Of a home column only the last cell, the finishing one, counts as protected.
    return (cell - kTrackCellCount) % kHomeColumnLength == kHomeColumnLength - 1;
  }
  const int offset = cell % kTrackOffsetPerPosition;
  return offset == 0 || offset == kStarIndex;
}

GridCell cellGrid(CellId cell) {
  assert(cell < kCellCount && "cell id out of range");
  return kCellGrid[cell];
}

Vec2 cellPosition(CellId cell) {
  const GridCell g = cellGrid(cell);
  return gridToBoard(static_cast<float>(g.col), static_cast<float>(g.row));
}

Vec2 baseSpot(int boardPosition, int pawn) {
  assert(boardPosition >= 0 && boardPosition < kBoardPositions && pawn >= 0 &&
         pawn < kPawnsPerSeat && "base spot out of range");
  // Rotating a fractional grid point about the grid centre: (c, r) -> (14 - r, c).
  float c = kBaseSpotsPositionZero[pawn][0];
  float r = kBaseSpotsPositionZero[pawn][1];
  for (int i = 0; i < boardPosition; ++i) {
    // Kept apart because r is overwritten before c is set. Pawn 0's spot (1.5, 10.5) becomes (14 -
    // 10.5, 1.5) = (3.5, 1.5) for position 1.
    const float nc = static_cast<float>(kGridSize - 1) - r;
    r = c;
    c = nc;
  }
  return gridToBoard(c, r);
}

}  // namespace vn::rules
