/*
 * Geometry of the board in grid cells: each function gives the spot for position 0, and the three
 * other positions come from quarter turns about the centre cell (7, 7).
 */
#include "platform/render/art/BoardGeometry.h"

namespace vn::art {

// The double modulo turns negative counts into forward turns, so -1 gives 3. One turn takes (6,
// 13) to (1, 6).
GridCell RotateClockwise(GridCell cell, int times) {
  for (int i = 0; i < ((times % 4) + 4) % 4; ++i) cell = {14.0f - cell.row, cell.col};
  return cell;
}

Vec2 BoardPoint(GridCell cell) { return {(cell.col - 7.0f) * kCell, (7.0f - cell.row) * kCell}; }

Vec2 SpritePoint(GridCell cell) {
  return {kBoardMargin + (cell.col + 0.5f) * kCell, kBoardMargin + (cell.row + 0.5f) * kCell};
}

GridCell StartCell(int position) { return RotateClockwise({6, 13}, position); }
GridCell StarCell(int position) { return RotateClockwise({2, 8}, position); }
GridCell FinishCell(int position) { return RotateClockwise({7, 8}, position); }

std::array<GridCell, 5> HomeColumn(int position) {
  std::array<GridCell, 5> cells;
  for (int i = 0; i < 5; ++i) cells[i] = RotateClockwise({7, 13.0f - i}, position);
  return cells;
}

std::array<GridCell, 4> BaseSpots(int position) {
  return {RotateClockwise({1.5f, 10.5f}, position), RotateClockwise({3.5f, 10.5f}, position),
          RotateClockwise({1.5f, 12.5f}, position), RotateClockwise({3.5f, 12.5f}, position)};
}

}  // namespace vn::art
