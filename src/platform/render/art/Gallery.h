#pragma once
// A visual check of the art: every sprite laid out on a labelled contact sheet, and a board
// with pawns on shared cells, a pair and highlights.

#include <string>
#include <vector>

#include "platform/render/art/SpriteImage.h"
#include "platform/render/art/SpriteLibrary.h"

namespace vn::art {

struct GalleryTile {
  std::string name;
  float x = 0;  // centre of the tile, canvas units, origin top-left, y down
  float y = 0;
  float size = 0;  // tile edge; the sprite is shown scaled to fit inside it
};

// Every sprite name in a grid of the given columns and tile size (units), labels below.
std::vector<GalleryTile> LayoutGallery(const std::vector<std::string>& names, int columns,
                                       float tileSize);

// The contact sheet of the given names (all when empty), 1 pixel per unit.
SpriteImage RenderContactSheet(SpriteLibrary& sprites, const std::vector<std::string>& names = {},
                               int columns = 10, float tileSize = 120);

// The board seen from above with the four colours at their positions (0 yellow, 1 green,
// 2 red, 3 blue), pawns in bases, on a shared cell, a pair, highlights and a home lock.
SpriteImage RenderBoardPreview(SpriteLibrary& sprites, float pixelsPerUnit = 2.0f);

// The whole 540 × 960 table as the match scene is meant to look: background, board with
// pawns, four avatar panels with timers, dice (one ready to roll, three shadowed), missed-turn
// dots, a crown and place badge, a chat bubble with an emoji and the prize strip.
SpriteImage RenderTablePreview(SpriteLibrary& sprites, float pixelsPerUnit = 1.0f);

// The interface skin at work: the main menu beside a settings window and the fortune
// wheel, 1080 × 960, with every 9-slice picture stretched to a real size.
SpriteImage RenderMenuPreview(SpriteLibrary& sprites, float pixelsPerUnit = 1.0f);

}  // namespace vn::art
