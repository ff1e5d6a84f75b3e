// The board: a neutral layer (frame, track, grid, stars, arrows, the white base panels) with
// holes where the seat colours go, and a white tint layer of position 0's coloured parts that
// is drawn beneath it four times, tinted and turned, one per position.

#include <cmath>

#include "platform/render/art/ArtGenerators.h"
#include "platform/render/art/ArtHelpers.h"
#include "platform/render/art/BoardGeometry.h"
#include "platform/render/art/Palette.h"

namespace vn::art {
namespace {

constexpr float kInset = 1.1f;  // half the grid line between cells
constexpr float kCellRadius = 4.0f;
const Color kGridLine = Hex(0xC3CCDD);
const Color kCellTop = Hex(0xFFFFFF);
const Color kCellBottom = Hex(0xEEF1F7);

float Edge(float cells) { return kBoardMargin + cells * kCell; }

Shape CellShape(GridCell c, float inset = kInset) {
  return RoundRect(Edge(c.col) + inset, Edge(c.row) + inset, kCell - 2 * inset, kCell - 2 * inset,
                   kCellRadius);
}

Paint CellPaint(GridCell c) {
  return Linear({0, Edge(c.row)}, kCellTop, {0, Edge(c.row + 1)}, kCellBottom);
}

bool OnTrack(int col, int row) {
  const bool vertical = col >= 6 && col <= 8 && (row <= 5 || row >= 9);
  const bool horizontal = row >= 6 && row <= 8 && (col <= 5 || col >= 9);
  return vertical || horizontal;
}

// An arrow pointing up (towards smaller rows), centred on the origin, then turned.
Shape ArrowShape(Vec2 centre, float size, float degrees) {
  const float s = size / 22.0f;
  std::vector<Vec2> pts{{0, -11},    {9.5f, -0.5f},  {3.6f, -0.5f}, {3.6f, 10},
                        {-3.6f, 10}, {-3.6f, -0.5f}, {-9.5f, -0.5f}};
  for (Vec2& p : pts) p = centre + Rotate(p * s, degrees);
  return Grow(Polygon(std::move(pts)), 1.0f * s);
}

Shape BaseSquare(int position, float grow) {
  // Position 0's base is the bottom-left 6 × 6 corner; others are its rotations.
  const GridCell corner = RotateClockwise({2.5f, 11.5f}, position);
  const Vec2 c = SpritePoint(corner);
  const float half = 3 * kCell + grow;
  return RoundRect(c.x - half, c.y - half, half * 2, half * 2, 9.0f + grow);
}

std::vector<Vec2> HomeTriangle(int position) {
  const Vec2 centre{kBoardSpriteSize / 2, kBoardSpriteSize / 2};
  const float h = 1.5f * kCell;
  std::vector<Vec2> tri{{centre.x - h, centre.y + h}, {centre.x + h, centre.y + h}, centre};
  for (Vec2& p : tri) p = centre + Rotate(p - centre, 90.0f * position);
  return tri;
}

SpriteImage DrawNeutral(ArtContext&) {
  Canvas cv(kBoardSpriteSize, kBoardSpriteSize);
  const float S = kBoardSpriteSize;
  // Frame: a deep blue rim with a light bevel, then the grid-line colour under every cell.
  // (The grid covers the frame's middle, so only its ring is painted.)
  const Shape grid = RoundRect(kBoardMargin, kBoardMargin, kBoardSize, kBoardSize, 9);
  cv.Fill(Subtract(RoundRect(0, 0, S, S, 20), Grow(grid, -4)),
          Linear({0, 0}, Hex(0x43589A), {0, S}, Hex(0x27335F)));
  cv.Fill(Outline(RoundRect(1.5f, 1.5f, S - 3, S - 3, 18.5f), 1.2f), Color{1, 1, 1, 0.28f});
  cv.Fill(Subtract(Grow(grid, 1.5f), Grow(grid, -4)), Color{0, 0, 0, 0.35f}, 2.0f);
  cv.Fill(RoundRect(kBoardMargin, kBoardMargin, kBoardSize, kBoardSize, 9), kGridLine);

  // Track cells.
  for (int row = 0; row < kGridCells; ++row) {
    for (int col = 0; col < kGridCells; ++col) {
      if (!OnTrack(col, row)) continue;
      const GridCell c{static_cast<float>(col), static_cast<float>(row)};
      cv.Fill(CellShape(c), CellPaint(c));
    }
  }

  for (int pos = 0; pos < 4; ++pos) {
    // Bases: the coloured square shows through, with a white panel holding four spots.
    cv.Erase(BaseSquare(pos, -kInset));
    const Vec2 bc = SpritePoint(RotateClockwise({2.5f, 11.5f}, pos));
    const float ph = 2.1f * kCell;
    const Shape panel = RoundRect(bc.x - ph, bc.y - ph, ph * 2, ph * 2, 18);
    DropShadow(cv, panel, {0, 2.5f}, 5.0f, 0.28f);
    cv.Fill(panel, Linear({0, bc.y - ph}, Hex(0xFFFFFF), {0, bc.y + ph}, Hex(0xF0F2F7)));
    cv.Fill(Outline(Grow(panel, -1.2f), 1.0f), Color{1, 1, 1, 0.9f});
    for (const GridCell& spot : BaseSpots(pos)) {
      const Vec2 p = SpritePoint(spot);
      cv.Erase(Circle(p, 21.0f));
      // Inner shadow on the top edge of each spot, a light lip at its bottom.
      cv.Fill(Arc(p, 19.5f, 3.0f, 180, 360), Color{0, 0, 0, 0.16f}, 2.0f);
      cv.Fill(Arc(p, 22.3f, 1.6f, 20, 160), Color{0, 0, 0, 0.06f}, 1.0f);
      cv.Fill(Ring(p, 13.5f, 1.4f), Color{1, 1, 1, 0.35f});
    }

    // Home column and start cell: holes for the colour.
    for (const GridCell& cell : HomeColumn(pos)) cv.Erase(CellShape(cell));
    const GridCell start = StartCell(pos);
    cv.Erase(CellShape(start));
    const Vec2 sp = SpritePoint(start);
    cv.Fill(ArrowShape(sp + Rotate({0, 1.2f}, 90.0f * pos), 21, 90.0f * pos), Color{0, 0, 0, 0.22f},
            1.5f);
    cv.Fill(ArrowShape(sp, 21, 90.0f * pos), Color{1, 1, 1, 0.96f});

    // The cell before the home column carries a coloured arrow into it.
    const GridCell entrance = RotateClockwise({7, 14}, pos);
    cv.Erase(ArrowShape(SpritePoint(entrance), 20, 90.0f * pos));

    // Star cells: protected, marked with a soft grey star.
    const Vec2 st = SpritePoint(StarCell(pos));
    const Shape star = Grow(Star(st, 12.5f, 5.6f, 5), 1.2f);
    cv.Fill(star, Linear({0, st.y - 13}, Hex(0xC8D0DE), {0, st.y + 13}, Hex(0x9AA6BC)));
    cv.Fill(Outline(star, 1.0f), Color{1, 1, 1, 0.6f});

    // Home triangles in the centre.
    cv.Erase(Polygon(HomeTriangle(pos)));
  }
  // Centre: thin white seams between the triangles and a small emblem.
  const Vec2 c{S / 2, S / 2};
  const float h = 1.5f * kCell;
  cv.Fill(Outline(RoundRect(c.x - h, c.y - h, h * 2, h * 2, 2), 2.2f), kGridLine);
  for (Vec2 corner : {Vec2{-h, -h}, Vec2{h, -h}, Vec2{h, h}, Vec2{-h, h}}) {
    cv.Fill(Capsule(c, c + corner, 1.1f), Color{1, 1, 1, 0.95f});
  }
  cv.Fill(Circle(c, 10.5f), Color{0, 0, 0, 0.25f}, 3.0f);
  cv.Fill(Circle(c, 9.0f), Radial({c.x - 3, c.y - 3}, 12, Hex(0xFFFFFF), Hex(0xDDE3EE)));
  cv.Fill(Grow(Star(c, 6.0f, 2.7f, 5), 0.6f), Hex(0xF2B705));
  return cv.ToSprite();
}

SpriteImage DrawTint(ArtContext&) {
  // Position 0's coloured parts in white and soft greys; the renderer multiplies by the
  // seat colour and turns the layer clockwise by 90° per position.
  Canvas cv(kBoardSpriteSize, kBoardSpriteSize);
  const Color white = Hex(0xFFFFFF);
  const Color shade = Hex(0xD2D2D2);
  const Vec2 bc = SpritePoint({2.5f, 11.5f});
  cv.Fill(BaseSquare(0, 0.5f), Radial({bc.x - 40, bc.y - 50}, 200, white, shade));
  // A subtle diagonal sheen across the base.
  cv.FillAtop(Polygon({{bc.x - 110, bc.y + 20},
                       {bc.x + 20, bc.y - 110},
                       {bc.x + 60, bc.y - 110},
                       {bc.x - 110, bc.y + 60}}),
              Solid({1, 1, 1, 0.18f}), 6.0f);
  for (const GridCell& cell : HomeColumn(0)) {
    cv.Fill(CellShape(cell, 0),
            Linear({0, Edge(cell.row)}, white, {0, Edge(cell.row + 1)}, Hex(0xE4E4E4)));
  }
  const GridCell start = StartCell(0);
  cv.Fill(CellShape(start, 0),
          Linear({0, Edge(start.row)}, white, {0, Edge(start.row + 1)}, Hex(0xE0E0E0)));
  cv.Fill(Grow(ArrowShape(SpritePoint({7, 14}), 20, 0), 0.8f), white);
  const auto tri = HomeTriangle(0);
  cv.Fill(Grow(Polygon(tri), 1.0f), Linear(tri[2], Hex(0xDADADA), {tri[2].x, tri[0].y}, white));
  return cv.ToSprite();
}

SpriteImage DrawBoard(ArtContext& ctx) {
  const SpriteImage* tint = ctx.sprites.Find("board_tint");
  const SpriteImage* neutral = ctx.sprites.Find("board_neutral");
  Canvas cv(kBoardSpriteSize, kBoardSpriteSize);
  const Box all{0, 0, kBoardSpriteSize, kBoardSpriteSize};
  for (int pos = 0; pos < 4; ++pos) {
    cv.DrawImage(*tint, all, ColorOf(kBoardSpriteColors[pos]), 90.0f * pos);
  }
  cv.DrawImage(*neutral, all);
  return cv.ToSprite();
}

// The board with each colour's shape on its home column and in the middle of its base.
SpriteImage DrawMarkedBoard(ArtContext& ctx) {
  const SpriteImage* board = ctx.sprites.Find("board");
  Canvas cv(kBoardSpriteSize, kBoardSpriteSize);
  cv.DrawImage(*board, {0, 0, kBoardSpriteSize, kBoardSpriteSize});
  for (int pos = 0; pos < 4; ++pos) {
    const PawnColor colour = kBoardSpriteColors[pos];
    const Color deep = Deeper(ColorOf(colour), 0.45f);
    for (const GridCell& cell : HomeColumn(pos)) {
      const Vec2 c = SpritePoint(cell);
      cv.Fill(MarkShape(colour, c, 0.2f * kCell), Color{deep.r, deep.g, deep.b, 0.55f}, 0.6f);
    }
    const Vec2 base = SpritePoint(RotateClockwise({2.5f, 11.5f}, pos));
    cv.Fill(MarkShape(colour, base, 0.5f * kCell), Color{1, 1, 1, 0.9f}, 0.8f);
    cv.Fill(MarkShape(colour, base, 0.42f * kCell), ColorOf(colour), 0.6f);
  }
  return cv.ToSprite();
}

SpriteImage DrawStarMarker(ArtContext&) {
  Canvas cv(kCell, kCell);
  const Vec2 c{kCell / 2, kCell / 2};
  const Shape star = Grow(Star(c, 12.5f, 5.6f, 5), 1.2f);
  cv.Fill(star, Linear({0, c.y - 13}, Hex(0xFFFFFF), {0, c.y + 13}, Hex(0xC8C8C8)));
  cv.Fill(Outline(star, 1.0f), Color{1, 1, 1, 0.7f});
  return cv.ToSprite();
}

// One part of position 0's tint layer, cut out with a little margin.
SpriteImage TintPart(ArtContext& ctx, Box units) {
  const SpriteImage& tint = *ctx.sprites.Find("board_tint");
  const float ppu = tint.pixelsPerUnit;
  const int x0 = static_cast<int>(units.x0 * ppu);
  const int y0 = static_cast<int>(units.y0 * ppu);
  SpriteImage out;
  out.width = static_cast<int>((units.x1 - units.x0) * ppu);
  out.height = static_cast<int>((units.y1 - units.y0) * ppu);
  out.pixelsPerUnit = ppu;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      out.rgba[static_cast<size_t>(y) * out.width + x] = tint.at(x0 + x, y0 + y);
    }
  }
  return out;
}

}  // namespace

Box BoardOverlayBox(BoardOverlayPart part) {
  const float m = 2.0f;  // margin around each part, units
  switch (part) {
    case BoardOverlayPart::Base:
      return {Edge(0) - m, Edge(9) - m, Edge(6) + m, Edge(15) + m};
    case BoardOverlayPart::HomeColumn:
      return {Edge(7) - m, Edge(9) - m, Edge(8) + m, Edge(14) + m};
    case BoardOverlayPart::StartCell:
      return {Edge(6) - m, Edge(13) - m, Edge(7) + m, Edge(14) + m};
    case BoardOverlayPart::EntranceArrow:
      return {Edge(7) - m, Edge(14) - m, Edge(8) + m, Edge(15) + m};
    case BoardOverlayPart::HomeTriangle:
      return {Edge(6) - m, Edge(7.5f) - m, Edge(9) + m, Edge(9) + m};
  }
  return {};
}

BoardOverlay PlaceBoardOverlay(BoardOverlayPart part, int position) {
  static const char* kNames[] = {"board_base_tint", "board_home_column_tint", "board_start_tint",
                                 "board_entrance_tint", "board_triangle_tint"};
  const Box b = BoardOverlayBox(part);
  const float half = kBoardSpriteSize / 2;
  // Centre in board units (y up) for position 0, then turned clockwise on screen.
  Vec2 c{(b.x0 + b.x1) / 2 - half, half - (b.y0 + b.y1) / 2};
  for (int k = 0; k < ((position % 4) + 4) % 4; ++k) c = {c.y, -c.x};
  return {kNames[static_cast<int>(part)], c, 90.0f * (((position % 4) + 4) % 4)};
}

void RegisterBoardArt(SpriteRegistry& out) {
  out.emplace_back("board", DrawBoard);
  out.emplace_back("board_marked", DrawMarkedBoard);
  out.emplace_back("board_neutral", DrawNeutral);
  out.emplace_back("board_tint", DrawTint);
  out.emplace_back("board_star", DrawStarMarker);
  for (BoardOverlayPart part :
       {BoardOverlayPart::Base, BoardOverlayPart::HomeColumn, BoardOverlayPart::StartCell,
        BoardOverlayPart::EntranceArrow, BoardOverlayPart::HomeTriangle}) {
    out.emplace_back(PlaceBoardOverlay(part, 0).sprite,
                     [part](ArtContext& ctx) { return TintPart(ctx, BoardOverlayBox(part)); });
  }
}

}  // namespace vn::art
