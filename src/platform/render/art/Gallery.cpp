#include "platform/render/art/Gallery.h"

#include <algorithm>
#include <cmath>

#include "platform/render/art/ArtHelpers.h"
#include "platform/render/art/BoardGeometry.h"
#include "platform/render/art/Palette.h"

namespace vn::art {

std::vector<GalleryTile> LayoutGallery(const std::vector<std::string>& names, int columns,
                                       float tileSize) {
  std::vector<GalleryTile> tiles;
  const float labelSpace = 18;
  for (size_t i = 0; i < names.size(); ++i) {
    const int col = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    tiles.push_back({names[i], (col + 0.5f) * tileSize,
                     row * (tileSize + labelSpace) + tileSize / 2 + 8, tileSize - 12});
  }
  return tiles;
}

SpriteImage RenderContactSheet(SpriteLibrary& sprites, const std::vector<std::string>& wanted,
                               int columns, float tileSize) {
  const std::vector<std::string> names = wanted.empty() ? sprites.Names() : wanted;
  const auto tiles = LayoutGallery(names, columns, tileSize);
  const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
  Canvas cv(columns * tileSize, rows * (tileSize + 18) + 16, 1.0f);
  cv.Fill(RoundRect(0, 0, cv.width(), cv.height(), 0),
          Linear({0, 0}, Hex(0x3A4A7A), {0, cv.height()}, Hex(0x232C4C)));
  for (const GalleryTile& t : tiles) {
    const float h = t.size / 2;
    // Checker-free light card so that white and dark sprites both read.
    cv.Fill(RoundRect(t.x - h - 2, t.y - h - 2, t.size + 4, t.size + 4, 8), Color{1, 1, 1, 0.10f});
    if (const SpriteImage* img = sprites.Find(t.name); img && img->width > 0) {
      const float fit = std::min(t.size / img->canvasWidth(), t.size / img->canvasHeight());
      const float s = std::min(fit, 2.0f);
      const float w = img->canvasWidth() * s / 2;
      const float hh = img->canvasHeight() * s / 2;
      cv.DrawImage(*img, {t.x - w, t.y - hh, t.x + w, t.y + hh});
    }
    DrawText(cv, sprites.fonts(), t.name, FontFace::Regular, 11, {t.x, t.y + h + 10},
             Color{1, 1, 1, 0.92f});
  }
  return cv.ToSprite();
}

SpriteImage RenderBoardPreview(SpriteLibrary& sprites, float ppu) {
  const float size = kBoardSpriteSize + 24;
  Canvas cv(size, size, ppu);
  cv.Fill(RoundRect(0, 0, size, size, 0), Linear({0, 0}, Hex(0x2E7BD6), {0, size}, Hex(0x1B4C9C)));
  const float off = 12;
  const Box boardBox{off, off, off + kBoardSpriteSize, off + kBoardSpriteSize};
  DropShadow(cv, RoundRect(boardBox.x0, boardBox.y0, kBoardSpriteSize, kBoardSpriteSize, 20),
             {0, 5}, 10, 0.45f);
  cv.DrawImage(*sprites.Find("board"), boardBox);

  auto at = [&](GridCell c) { return SpritePoint(c) + Vec2{off, off}; };
  auto pawnSprite = [&](int pos, bool pair) {
    const std::string name = std::string(pair ? "pawn_multiple_" : "pawn_") +
                             std::string(NameOf(kBoardSpriteColors[pos]));
    return sprites.Find(name);
  };
  // Pawns stand a little above their cell centre so that the foot sits on the cell.
  auto drawPawn = [&](int pos, Vec2 p, float scale, bool pair = false) {
    const SpriteImage* img = pawnSprite(pos, pair);
    cv.DrawSprite(*img, {p.x, p.y - 7 * scale}, scale);
  };

  // Bases: position 0 and 3 keep all four pawns home; 1 and 2 have pawns out.
  for (int pos = 0; pos < 4; ++pos) {
    const auto spots = BaseSpots(pos);
    const int home = (pos == 0 || pos == 3) ? 4 : 2;
    for (int i = 0; i < home; ++i) drawPawn(pos, at(spots[i]), 1.0f);
  }
  // Highlights on position 0's pawns, as when a six was rolled.
  for (const GridCell& s : BaseSpots(0)) cv.DrawSprite(*sprites.Find("highlight"), at(s));
  for (const GridCell& s : BaseSpots(0)) drawPawn(0, at(s), 1.0f);

  // Two pawns of different seats sharing the star cell of position 0: 10 units apart, 0.95.
  const Vec2 shared = at(StarCell(0));
  drawPawn(1, shared + Vec2{-5, 0}, 0.95f);
  drawPawn(0, shared + Vec2{5, 0}, 0.95f);
  // Three pawns on one track cell.
  const Vec2 three = at({6, 4});
  drawPawn(2, three + Vec2{-6.67f, 0}, 0.90f);
  drawPawn(1, three, 0.90f);
  drawPawn(2, three + Vec2{6.67f, 0}, 0.90f);
  // A pair of position 2 on its own track.
  drawPawn(2, at({12, 6}), 1.0f, true);
  // A single pawn in position 1's home column, one on position 2's finishing cell.
  drawPawn(1, at(HomeColumn(1)[2]), 1.0f);
  drawPawn(2, at(FinishCell(2)), 0.85f);
  // Home locks at the entrance of positions 0 and 3.
  cv.DrawSprite(*sprites.Find("home_lock"), at(HomeColumn(0)[0]), 0.8f);
  cv.DrawSprite(*sprites.Find("home_lock"), at(HomeColumn(3)[0]), 0.8f);
  return cv.ToSprite();
}

}  // namespace vn::art
