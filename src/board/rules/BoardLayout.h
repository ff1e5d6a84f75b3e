#pragma once
// The cross board: 52 shared track cells, a home column of six per board position, base
// spots and where every cell sits in board units. Board positions are the four places
// around the board (0 bottom-left, then clockwise on screen).
#include <array>
#include <cstdint>

namespace vn::rules {

using CellId = std::uint8_t;

inline constexpr int kBoardPositions = 4;
inline constexpr int kPawnsPerSeat = 4;
inline constexpr int kTrackCellCount = 52;
inline constexpr int kHomeColumnLength = 6;
inline constexpr int kCellCount = kTrackCellCount + kBoardPositions * kHomeColumnLength;
// Start cell, 50 further track cells, then the home column ending at the finishing cell.
inline constexpr int kPathLength = 57;
inline constexpr int kFinishIndex = kPathLength - 1;
// A destination above this index lies in the home column.
inline constexpr int kLastTrackIndex = kPathLength - 7;
inline constexpr int kStarIndex = 8;
inline constexpr int kTrackOffsetPerPosition = 13;
inline constexpr float kCellSize = 34.0f;
inline constexpr int kGridSize = 15;

struct GridCell {
  int col;
  int row;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

struct Vec2 {
  float x;
  float y;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// Grid coordinates (column, row from the top, may be fractional) to board units, y up.
constexpr Vec2 gridToBoard(float col, float row) {
  return {(col - 7.0f) * kCellSize, (7.0f - row) * kCellSize};
}

// Cell ids: 0..51 the shared track clockwise from position 0's start cell (id 51 is the
// track cell that position 0 never visits), then six home-column cells per position.
constexpr CellId trackCell(int trackIndex) {
  return static_cast<CellId>(trackIndex % kTrackCellCount);
}
constexpr CellId homeColumnCell(int boardPosition, int step) {
  return static_cast<CellId>(kTrackCellCount + boardPosition * kHomeColumnLength + step);
}

// The cell at `pathIndex` (0..56) of the path of a pawn seated at `boardPosition`.
constexpr CellId pathCell(int boardPosition, int pathIndex) {
  return pathIndex <= kLastTrackIndex
             ? trackCell(boardPosition * kTrackOffsetPerPosition + pathIndex)
             : homeColumnCell(boardPosition, pathIndex - kLastTrackIndex - 1);
}

// Start cells, star cells and every finishing cell: nothing is captured there and pairs
// part. An unprotected finishing cell would let finished pawns pair up and block forever.
bool isProtectedCell(CellId cell);

GridCell cellGrid(CellId cell);
Vec2 cellPosition(CellId cell);

// Where pawn `pawn` (0..3) of `boardPosition` stands while in base, in board units.
Vec2 baseSpot(int boardPosition, int pawn);

// A quarter turn clockwise on screen, applied `times` times.
constexpr GridCell rotateClockwise(GridCell c, int times) {
  for (int i = 0; i < times; ++i) c = {kGridSize - 1 - c.row, c.col};
  return c;
}

}  // namespace vn::rules
