#pragma once
// Where things sit on the board picture: the 15 × 15 grid of 34-unit cells, display
// positions 0..3 (0 bottom-left, then clockwise), in board units (centre origin, y up) and
// in the board sprite's own pixels-free units (top-left origin, y down).

#include <array>
#include <string>

#include "platform/render/art/Canvas.h"

namespace vn::art {

inline constexpr float kCell = 34.0f;
inline constexpr int kGridCells = 15;
inline constexpr float kBoardSize = kCell * kGridCells;  // 510
// The board sprites carry a frame around the grid: their canvas is this much larger.
inline constexpr float kBoardMargin = 9.0f;
inline constexpr float kBoardSpriteSize = kBoardSize + 2 * kBoardMargin;  // 528

struct GridCell {
  float col = 0;
  float row = 0;  // row 0 at the top
};

// (c, r) → (14 − r, c): one position further, clockwise on screen.
GridCell RotateClockwise(GridCell cell, int times = 1);
// Board units, origin at the board centre, y up.
Vec2 BoardPoint(GridCell cell);
// Units inside a board sprite, origin at its top-left corner, y down.
Vec2 SpritePoint(GridCell cell);

// Start cell, star cell and finishing cell of a display position.
GridCell StartCell(int position);
GridCell StarCell(int position);
GridCell FinishCell(int position);
// The five home-column cells of a position, from the entrance inwards.
std::array<GridCell, 5> HomeColumn(int position);
// The four base spots of a position (fractional grid coordinates).
std::array<GridCell, 4> BaseSpots(int position);

// The coloured parts of the board as separate tintable sprites, for a scene that wants to
// colour or light one part alone ("board_tint" holds them all at once).
enum class BoardOverlayPart { Base, HomeColumn, StartCell, EntranceArrow, HomeTriangle };

struct BoardOverlay {
  std::string sprite;      // "board_base_tint", ...
  Vec2 centre;             // board units, origin at the board centre, y up
  float clockwiseDegrees;  // turn on screen: 90 × position
};

// Where a part of a position goes: tint it with the position's colour, draw it centred at
// `centre`, turned clockwise by `clockwiseDegrees`, under "board_neutral".
BoardOverlay PlaceBoardOverlay(BoardOverlayPart part, int position);
// The part's box inside a board sprite (units, top-left origin, y down) for position 0.
Box BoardOverlayBox(BoardOverlayPart part);

}  // namespace vn::art
