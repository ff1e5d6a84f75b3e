/*
 * Paints check pictures from the sprites of a SpriteLibrary: a contact sheet, a board, a table and
 * a menu. Each render function opens its own Canvas, draws from back to front so that later calls
 * cover earlier ones, and returns the result through ToSprite. LayoutGallery places the contact
 * sheet's tiles, and DrawBoardScene is shared by the board and table previews, which pass it
 * different offsets. The scenes dereference what Find returns, so the sprite names they use must
 * be registered in the library; the contact sheet instead tolerates a name that is not found.
 */
#include "platform/render/art/Gallery.h"

#include <algorithm>
#include <cmath>

#include "platform/render/art/ArtHelpers.h"
#include "platform/render/art/BoardGeometry.h"
#include "platform/render/art/Palette.h"

namespace vn::art {

// Fills the grid row by row in the order of the names. With 10 columns and tiles of 120, index 23
// falls in column 3, row 2: x = 3.5 * 120 = 420, y = 2 * 138 + 60 + 8 = 344, edge 108. columns is
// a divisor, so it must be at least 1.
std::vector<GalleryTile> LayoutGallery(const std::vector<std::string>& names, int columns,
                                       float tileSize) {
  std::vector<GalleryTile> tiles;
  // Room under each row for the label. RenderContactSheet has the same 18 in its canvas height, so
  // the two must change together.
  const float labelSpace = 18;
  for (size_t i = 0; i < names.size(); ++i) {
    const int col = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    // The 8 keeps the first row off the top edge, and an edge 12 short of the pitch leaves a gap
    // between neighbours.
    tiles.push_back({names[i], (col + 0.5f) * tileSize,
                     row * (tileSize + labelSpace) + tileSize / 2 + 8, tileSize - 12});
  }
  return tiles;
}

SpriteImage RenderContactSheet(SpriteLibrary& sprites, const std::vector<std::string>& wanted,
                               int columns, float tileSize) {
  const std::vector<std::string> names = wanted.empty() ? sprites.Names() : wanted;
  const auto tiles = LayoutGallery(names, columns, tileSize);
  // Rounds up so that a partly filled last row counts: 23 names in 10 columns give (23 + 9) / 10 =
  // 3 rows.
  const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
  Canvas cv(columns * tileSize, rows * (tileSize + 18) + 16, 1.0f);
  cv.Fill(RoundRect(0, 0, cv.width(), cv.height(), 0),
          Linear({0, 0}, Hex(0x3A4A7A), {0, cv.height()}, Hex(0x232C4C)));
  for (const GalleryTile& t : tiles) {
    const float h = t.size / 2;
    // Checker-free light card so that white and dark sprites both read.
    cv.Fill(RoundRect(t.x - h - 2, t.y - h - 2, t.size + 4, t.size + 4, 8), Color{1, 1, 1, 0.10f});
    // An unknown name or a picture without width leaves its card blank, but the label below is
    // still drawn, so the gap can be identified.
    if (const SpriteImage* img = sprites.Find(t.name); img && img->width > 0) {
      // The smaller ratio keeps the proportions, and the cap of 2 stops small sprites from being
      // blown up. A picture of 34 by 46 units in a tile of 108 would fit at 2.35, so it is drawn
      // at 2, as 68 by 92.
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

namespace {

// The board with its demonstration pawns, its top-left corner at `off`.
void DrawBoardScene(Canvas& cv, SpriteLibrary& sprites, Vec2 off) {
  const Box boardBox{off.x, off.y, off.x + kBoardSpriteSize, off.y + kBoardSpriteSize};
  // The shadow has to come before the board, which then covers all but its rim.
  DropShadow(cv, RoundRect(boardBox.x0, boardBox.y0, kBoardSpriteSize, kBoardSpriteSize, 20),
             {0, 5}, 10, 0.45f);
  cv.DrawImage(*sprites.Find("board"), boardBox);

  // SpritePoint counts from the board picture's own corner, so the offset is added to get canvas
  // units.
  auto at = [&](GridCell c) { return SpritePoint(c) + off; };
  auto pawnSprite = [&](int pos, bool pair) {
    // Builds the same names as PawnSpriteName: position 2 with pair set gives "pawn_multiple_red".
    const std::string name = std::string(pair ? "pawn_multiple_" : "pawn_") +
                             std::string(NameOf(kBoardSpriteColors[pos]));
    return sprites.Find(name);
  };
  // Pawns stand a little above their cell centre so that the foot sits on the cell.
  auto drawPawn = [&](int pos, Vec2 p, float scale, bool pair = false) {
    const SpriteImage* img = pawnSprite(pos, pair);
    // The lift shrinks with the pawn, 7 units at full size and 6.3 at 0.90, so the foot keeps its
    // place on the cell.
    cv.DrawSprite(*img, {p.x, p.y - 7 * scale}, scale);
  };

  // Bases: position 0 and 3 keep all four pawns home; 1 and 2 have pawns out.
  for (int pos = 1; pos < 4; ++pos) {
    // Position 0 is left out of this loop because its pawns have to be drawn after their
    // highlights.
    const auto spots = BaseSpots(pos);
    const int home = pos == 3 ? 4 : 2;
    for (int i = 0; i < home; ++i) drawPawn(pos, at(spots[i]), 1.0f);
  }
  // Highlights on position 0's pawns, as when a six was rolled.
  for (const GridCell& s : BaseSpots(0)) cv.DrawSprite(*sprites.Find("highlight"), at(s));
  // A second pass over the same spots, so that no ring is painted over a pawn.
  for (const GridCell& s : BaseSpots(0)) drawPawn(0, at(s), 1.0f);

  // Two pawns of different seats sharing the star cell of position 0: 10 units apart, 0.95.
  const Vec2 shared = at(StarCell(0));
  // A pawn 34 units wide is 32.3 at this scale, so two of them 10 apart overlap by about 22 and
  // the later one, position 0, stands in front.
  drawPawn(1, shared + Vec2{-5, 0}, 0.95f);
  drawPawn(0, shared + Vec2{5, 0}, 0.95f);
  // Three pawns on one track cell.
  const Vec2 three = at({6, 4});
  // Drawn from left to right, so each pawn partly covers the one before it.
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
}

}  // namespace

SpriteImage RenderBoardPreview(SpriteLibrary& sprites, float ppu) {
  // The extra 24 units become a margin of 12 on every side, matching the offset passed to
  // DrawBoardScene.
  const float size = kBoardSpriteSize + 24;
  Canvas cv(size, size, ppu);
  cv.Fill(RoundRect(0, 0, size, size, 0), Linear({0, 0}, Hex(0x2E7BD6), {0, size}, Hex(0x1B4C9C)));
  DrawBoardScene(cv, sprites, {12, 12});
  return cv.ToSprite();
}

// All coordinates are fixed for a canvas of 540 by 960 units; ppu changes the pixel density, not
// the layout.
SpriteImage RenderTablePreview(SpriteLibrary& sprites, float ppu) {
  Canvas cv(540, 960, ppu);
  cv.DrawImage(*sprites.Find("table_background"), {0, 0, 540, 960});
  // The board starts just under the top seats, whose lowest marks are dots centred at y 128 + 52 +
  // 24 = 204.
  DrawBoardScene(cv, sprites, {6, 216});

  struct Seat {
    // Centre of the avatar; the rings, name plate, dots and dice of the seat are placed relative
    // to it.
    Vec2 avatar;
    float diceSide;  // the dice sits towards the middle of the screen
    const char* name;
    int avatarIndex;
  };
  // Listed by display position, clockwise from the bottom left. The index also picks the colour
  // from kBoardSpriteColors, so reordering the seats would recolour them.
  const Seat seats[4] = {{{64, 830}, 1, "You", 0},
                         {{64, 128}, 1, "Mira", 8},
                         {{476, 128}, -1, "Oskar", 3},
                         {{476, 830}, -1, "Tilde", 17}};
  FontCache& fonts = sprites.fonts();
  for (int pos = 0; pos < 4; ++pos) {
    const Seat& s = seats[pos];
    const Color colour = ColorOf(kBoardSpriteColors[pos]);
    const bool current = pos == 0;
    // Shows the 96 unit ring and frame 80 units wide. The avatar is drawn between them, so the
    // frame covers its rim.
    const float scale = 80.0f / 96.0f;
    cv.DrawSprite(*sprites.Find("timer_ring_back"), s.avatar, scale);
    cv.DrawSprite(*sprites.Find("avatar" + std::to_string(s.avatarIndex)), s.avatar, 0.78f);
    cv.DrawSprite(*sprites.Find("avatar_frame"), s.avatar, scale);
    // The arc uses the radius 44 and width 6 of TimerRing's front ring, so it lies on the backing
    // ring. It starts at the top and sweeps 270 of 360 degrees.
    if (current) {
      // The running turn timer: three quarters left, drawn as the radial fill would.
      cv.Fill(Arc(s.avatar, 44 * scale, 6 * scale, -90, 180), colour);
    }
    const Vec2 plate = s.avatar + Vec2{0, 52};
    cv.DrawImage(*sprites.Find("avatar_panel"),
                 {plate.x - 56, plate.y - 15, plate.x + 56, plate.y + 15});
    DrawText(cv, fonts, s.name, FontFace::Bold, 14, plate, Hex(0xFFFFFF));
    // Five dots 10 apart run from -20 to 20, centred under the plate. White leaves the marker
    // untinted; position 1 shows two missed turns in red.
    for (int k = 0; k < 5; ++k) {
      const Vec2 dot = plate + Vec2{-20.0f + 10.0f * k, 24};
      cv.DrawSprite(*sprites.Find("chance_marker"), dot, 0.9f,
                    (pos == 1 && k < 2) ? ColorOf(PawnColor::Red) : Color{1, 1, 1, 1});
    }
    // Seats at x 64 get their dice at 160, seats at x 476 at 380.
    const Vec2 dice = s.avatar + Vec2{s.diceSide * 96, 0};
    cv.DrawSprite(*sprites.Find("dice_background"), dice, 1.0f, colour);
    // Positions 0 to 3 show the faces 6, 3, 4 and 5.
    cv.DrawSprite(*sprites.Find("dice" + std::to_string(pos == 0 ? 6 : pos + 2)), dice, 1.0f);
    if (current) {
      cv.DrawSprite(*sprites.Find("dice_arrow"), dice + Vec2{0, -56}, 0.9f);
    } else {
      cv.DrawSprite(*sprites.Find("dice_shadow"), dice, 1.0f);
    }
  }
  // A finished seat wears its crown and place badge; another sent an emoji.
  cv.DrawSprite(*sprites.Find("crown"), seats[3].avatar + Vec2{0, -46}, 0.9f, {1, 1, 1, 1}, 8);
  cv.DrawSprite(*sprites.Find("place1"), seats[3].avatar + Vec2{30, 26}, 0.8f);
  const Vec2 bubble{268, 124};
  cv.DrawImage(*sprites.Find("chat_bubble_right"),
               {bubble.x - 60, bubble.y - 32, bubble.x + 60, bubble.y + 24});
  cv.DrawSprite(*sprites.Find("emoji10"), bubble + Vec2{0, -6}, 0.8f);
  // Prize strip at the top.
  cv.DrawImage(*sprites.Find("panel_dark"), {170, 14, 370, 58});
  cv.DrawSprite(*sprites.Find("coin"), {196, 36}, 0.9f);
  DrawText(cv, fonts, "PRIZE  2 000", FontFace::Bold, 16, {284, 36}, Hex(0xFFE27A));
  return cv.ToSprite();
}

SpriteImage RenderMenuPreview(SpriteLibrary& sprites, float ppu) {
  Canvas cv(1080, 960, ppu);
  FontCache& fonts = sprites.fonts();
  auto sprite = [&](const char* name) -> const SpriteImage& { return *sprites.Find(name); };
  const Color white{1, 1, 1, 1};
  // The width argument grows with the text, 2.16 at size 24, so that labels of different sizes
  // look alike.
  auto label = [&](std::string_view text, Vec2 at, float size, Color c = {1, 1, 1, 1}) {
    DrawText(cv, fonts, text, FontFace::Bold, size, at, c, size * 0.09f, Color{0, 0, 0, 0.35f});
  };

  // Left: the main menu.
  cv.DrawImage(sprite("menu_background"), {0, 0, 540, 960});
  cv.DrawNineSlice(sprite("panel_dark"), {12, 12, 528, 76});
  cv.DrawSprite(sprite("avatar4"), {48, 44}, 0.5f);
  cv.DrawSprite(sprite("avatar_frame"), {48, 44}, 0.5f);
  DrawText(cv, fonts, "Bunny", FontFace::Bold, 17, {118, 44}, white);
  cv.DrawNineSlice(sprite("panel_dark"), {196, 26, 330, 62});
  cv.DrawSprite(sprite("coin"), {214, 44}, 0.85f);
  DrawText(cv, fonts, "12 500", FontFace::Bold, 15, {268, 44}, Hex(0xFFE27A));
  cv.DrawNineSlice(sprite("panel_dark"), {342, 26, 470, 62});
  cv.DrawSprite(sprite("cash"), {364, 44}, 0.75f);
  DrawText(cv, fonts, "8.40", FontFace::Bold, 15, {420, 44}, Hex(0xA8F0B8));
  cv.DrawSprite(sprite("icon_settings"), {500, 44}, 0.8f);
  cv.DrawSprite(sprite("logo"), {270, 200}, 1.05f);
  const char* buttons[][2] = {{"button_green", "PLAY ONLINE"},
                              {"button_blue", "PRIVATE ROOM"},
                              {"button_orange", "VS COMPUTER"},
                              {"button_purple", "PASS & PLAY"},
                              {"button_red", "TOURNAMENT"}};
  // Buttons 72 high at a pitch of 92 leave gaps of 20. Their labels sit 3 units above the middle,
  // at y + 33.
  for (int i = 0; i < 5; ++i) {
    const float y = 370 + 92.0f * i;
    cv.DrawNineSlice(sprite(buttons[i][0]), {110, y, 430, y + 72});
    label(buttons[i][1], {270, y + 33}, 24);
  }
  const char* icons[] = {"icon_shop", "icon_friends", "icon_gift", "icon_trophy"};
  for (int i = 0; i < 4; ++i) {
    const Vec2 c{105 + 110.0f * i, 885};
    cv.DrawNineSlice(sprite("button_blue"), {c.x - 40, c.y - 38, c.x + 40, c.y + 38});
    cv.DrawSprite(sprite(icons[i]), c + Vec2{0, -3}, 1.1f);
  }

  // Right: a settings window over the dimmed menu, with the fortune wheel beside.
  cv.DrawImage(sprite("table_background"), {540, 0, 1080, 960});
  // The dimming layer must follow the background and precede the wheel and window, which stay at
  // full brightness.
  cv.Fill(RoundRect(540, 0, 540, 960, 0), Color{0.05f, 0.03f, 0.15f, 0.45f});
  cv.DrawSprite(sprite("rays"), {810, 220}, 1.1f);
  cv.DrawSprite(sprite("fortune_wheel"), {810, 220}, 0.5f);
  cv.DrawSprite(sprite("fortune_wheel_pointer"), {810, 115}, 0.7f);
  cv.DrawNineSlice(sprite("window"), {590, 350, 1030, 930});
  // Straddles the window's top edge at y 350, so it has to be drawn after the window.
  cv.DrawNineSlice(sprite("window_title"), {640, 322, 980, 390});
  label("SETTINGS", {810, 351}, 26);
  cv.DrawSprite(sprite("close_button"), {1010, 352}, 1.0f);
  const char* rows[] = {"Sounds", "Vibrations", "Notifications", "Friend requests"};
  for (int i = 0; i < 4; ++i) {
    const float y = 440 + 84.0f * i;
    cv.DrawNineSlice(sprite("list_row"), {616, y, 1004, y + 70});
    DrawText(cv, fonts, rows[i], FontFace::Bold, 19, {720, y + 33}, Hex(0x3A2F6B));
    // Only the third row is off, so that both toggle pictures appear.
    cv.DrawSprite(sprite(i == 2 ? "toggle_off" : "toggle_on"), {940, y + 33}, 1.0f);
  }
  cv.DrawNineSlice(sprite("input_field"), {630, 790, 990, 840});
  DrawText(cv, fonts, "Nickname", FontFace::Regular, 18, {700, 815}, Hex(0x9AA0B4));
  cv.DrawNineSlice(sprite("slider_bar"), {640, 870, 980, 886});
  // Shares the bar's left edge and ends at x 860, where the handle is centred: 220 of 340 units,
  // about 65 percent.
  cv.DrawNineSlice(sprite("slider_fill"), {640, 870, 860, 886});
  cv.DrawSprite(sprite("slider_handle"), {860, 878}, 1.0f);
  cv.DrawNineSlice(sprite("chat_bubble"), {600, 250, 760, 330});
  DrawText(cv, fonts, "Good luck!", FontFace::Bold, 17, {680, 280}, Hex(0x3A2F6B));
  return cv.ToSprite();
}

}  // namespace vn::art
