/*
 * Checks sprite pictures, board geometry, seat colours, animation curves and font lookup without
 * opening a window. Most tests fetch pictures by name from a SpriteLibrary of their own, so no
 * drawn picture carries over from one test to another. The board tests turn a geometry point into
 * a pixel with PixelAt and then reduce that pixel to the closest seat colour with Nearest, so
 * small shading differences do not matter. The sprite list is also compared with docs/art.md in
 * the source tree, which makes that document part of the contract. The font test changes
 * VN_FONT_DIR for the whole process and clears it again before it asserts on the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/render/art/Animations.h"
#include "platform/render/art/BoardGeometry.h"
#include "platform/render/art/Canvas.h"
#include "platform/render/art/EmojiSet.h"
#include "platform/render/art/Fonts.h"
#include "platform/render/art/Gallery.h"
#include "platform/render/art/Palette.h"
#include "platform/render/art/SpriteLibrary.h"

namespace vn::art {
namespace {

// Pixels with alpha 16 or less count as empty, so a picture holding only a faint haze does not
// pass as drawn.
bool HasPaint(const SpriteImage& img) {
  for (uint32_t p : img.rgba) {
    if (Alpha(p) > 16) return true;
  }
  return false;
}

// Hashes size and pixels into one number, so pictures can be compared through a set instead of
// pair by pair. The result depends on pixel order, because the running value is multiplied before
// the next pixel is mixed in.
size_t Fingerprint(const SpriteImage& img) {
  size_t h = std::hash<int>{}(img.width * 31 + img.height);
  for (uint32_t p : img.rgba) h = h * 1099511628211ull ^ p;
  return h;
}

// Both ends are included: ("dice", 1, 6) gives dice1 to dice6. A first above last gives an empty
// list.
std::vector<std::string> Numbered(const std::string& prefix, int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// The names the table, menu and login scenes draw.
std::vector<std::string> SceneSpriteNames() {
  std::vector<std::string> names{"board",         "board_neutral",
                                 "board_tint",    "board_star",
                                 "pawn",          "pawn_multiple",
                                 "highlight",     "home_lock",
                                 "crown",         "dice_arrow",
                                 "dice_shadow",   "dice_background",
                                 "timer_ring",    "timer_ring_back",
                                 "avatar_frame",  "chance_marker",
                                 "left_room",     "button",
                                 "window",        "dialog",
                                 "toggle_on",     "toggle_off",
                                 "input_field",   "list_row",
                                 "slider_bar",    "slider_fill",
                                 "slider_handle", "close_button",
                                 "coin",          "cash",
                                 "fortune_wheel", "fortune_wheel_pointer",
                                 "chat_bubble",   "logo"};
  // The plain pawn and pawn_multiple are in the list above; this adds one single and one multiple
  // picture for every seat colour.
  for (PawnColor c : kPawnColors) {
    names.push_back("pawn_" + std::string(NameOf(c)));
    names.push_back("pawn_multiple_" + std::string(NameOf(c)));
  }
  // The emoji range ends at kEmojiCount - 1 because Numbered includes its last number.
  for (auto group : {Numbered("place", 1, 4), Numbered("dice", 1, 6), Numbered("dice_roll", 0, 7),
                     Numbered("avatar", 0, 19), Numbered("emoji", 0, kEmojiCount - 1)}) {
    names.insert(names.end(), group.begin(), group.end());
  }
  return names;
}

// A file that cannot be opened gives an empty string rather than an error, so the caller has to
// check for that.
std::string ReadDoc() {
  std::ifstream in(std::string(VN_SOURCE_DIR) + "/docs/art.md");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A name is documented when it appears in backticks, or falls in a documented numbered
// range such as `avatar0` … `avatar19`.
bool Documented(const std::string& doc, const std::string& name) {
  if (doc.find("`" + name + "`") != std::string::npos) return true;
  std::smatch m;
  // The prefix matches as little as possible, so all trailing digits land in the number: avatar12
  // splits into avatar and 12, not avatar1 and 2. A name without trailing digits can only be
  // documented by its exact spelling.
  if (!std::regex_match(name, m, std::regex("(.*?)([0-9]+)"))) return false;
  const std::string prefix = m[1];
  const int n = std::stoi(m[2]);
  // The same prefix must stand on both sides of the dots. The regex needs a name of its own
  // because the iterators below keep pointing to it.
  const std::regex range("`" + prefix + "([0-9]+)`\\s*(…|\\.\\.)\\s*`" + prefix + "([0-9]+)`");
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), range); it != std::sregex_iterator();
       ++it) {
    // Group 2 is the separator, so the bounds are groups 1 and 3. For a documented avatar0 to
    // avatar19 they are 0 and 19, and avatar12 falls inside.
    if (n >= std::stoi((*it)[1]) && n <= std::stoi((*it)[3])) return true;
  }
  return false;
}

TEST(SpriteLibrary, EverySpriteIsDrawnDocumentedAndCached) {
  SpriteLibrary sprites;
  const std::string doc = ReadDoc();
  ASSERT_FALSE(doc.empty()) << "docs/art.md is missing";
  const auto names = sprites.Names();
  // A set drops duplicates, so equal sizes mean that no name is listed twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const std::string& name : SceneSpriteNames()) {
    EXPECT_TRUE(sprites.Has(name)) << name;
  }
  for (const std::string& name : names) {
    const SpriteImage* img = sprites.Find(name);
    // Stops the test here on a null picture, since the checks below dereference it.
    ASSERT_NE(img, nullptr) << name;
    EXPECT_GT(img->width, 0) << name;
    EXPECT_EQ(img->rgba.size(), static_cast<size_t>(img->width) * img->height) << name;
    EXPECT_TRUE(HasPaint(*img)) << name << " is fully transparent";
    EXPECT_TRUE(Documented(doc, name)) << name << " is not in docs/art.md";
    if (img->sliced()) {
      // The left and right borders must leave at least one column between them to stretch; the
      // next check asks the same of the rows.
      EXPECT_LT(img->sliceLeft + img->sliceRight, img->width) << name;
      EXPECT_LT(img->sliceTop + img->sliceBottom, img->height) << name;
    }
    // Compares addresses, not contents: a second lookup must hand back the very same picture.
    EXPECT_EQ(sprites.Find(name), img) << name << " is drawn again instead of kept";
  }
  EXPECT_EQ(sprites.Find("no_such_sprite"), nullptr);
}

TEST(SpriteLibrary, AvatarsAndEmojiAreAllDifferent) {
  SpriteLibrary sprites;
  // Avatars and emoji are compared within their own group only, as the set starts empty for each.
  for (auto group : {Numbered("avatar", 0, 19), Numbered("emoji", 0, kEmojiCount - 1)}) {
    std::set<size_t> seen;
    for (const std::string& name : group) {
      const SpriteImage* img = sprites.Find(name);
      ASSERT_NE(img, nullptr);
      EXPECT_TRUE(seen.insert(Fingerprint(*img)).second) << name << " repeats an earlier picture";
    }
  }
}

// Picks the seat colour with the smallest squared RGB distance, channels scaled to 0..1. On a tie
// the earlier entry of kPawnColors stays. Alpha is ignored, so even an empty pixel gets a colour;
// where that matters the caller checks alpha itself.
PawnColor Nearest(uint32_t p) {
  PawnColor best = PawnColor::Red;
  // Far above the largest possible distance, which is 3, so the first colour is always taken.
  float bestD = 1e9f;
  for (PawnColor c : kPawnColors) {
    const Color k = ColorOf(c);
    const float dr = Red(p) / 255.0f - k.r;
    const float dg = Green(p) / 255.0f - k.g;
    const float db = Blue(p) / 255.0f - k.b;
    const float d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = c;
    }
  }
  return best;
}

// A point in the coloured band of a base, between the board edge and the white panel.
Vec2 BaseBandPoint(int position) { return SpritePoint(RotateClockwise({0.0f, 11.5f}, position)); }

// Converts sprite units to pixels with the picture's own scale. The offset is in units too and is
// added to both axes before scaling; the cast drops the fraction.
uint32_t PixelAt(const SpriteImage& img, Vec2 units, float offset = 0) {
  return img.at(static_cast<int>((units.x + offset) * img.pixelsPerUnit),
                static_cast<int>((units.y + offset) * img.pixelsPerUnit));
}

TEST(BoardArt, PreviewShowsEachColourAtItsBasePosition) {
  SpriteLibrary sprites;
  const SpriteImage preview = RenderBoardPreview(sprites);
  // The preview canvas is larger than the board by an equal margin on each side, so half the
  // difference shifts board points onto it.
  const float offset = (preview.canvasWidth() - kBoardSpriteSize) / 2;
  for (int pos = 0; pos < 4; ++pos) {
    const uint32_t p = PixelAt(preview, BaseBandPoint(pos), offset);
    EXPECT_EQ(Alpha(p), 255);
    EXPECT_EQ(Nearest(p), kBoardSpriteColors[pos]) << "position " << pos;
  }
}

TEST(BoardArt, TintLayerHoldsOnlyPositionZeroAndNeutralLayerLetsItThrough) {
  SpriteLibrary sprites;
  const SpriteImage& tint = *sprites.Find("board_tint");
  const SpriteImage& neutral = *sprites.Find("board_neutral");
  // The tint layer is white where position 0's base is, and empty at the other bases.
  const uint32_t own = PixelAt(tint, BaseBandPoint(0));
  EXPECT_EQ(Alpha(own), 255);
  // The darkest channel must be bright, which rules out any strong hue that would distort a tint
  // multiplied onto it.
  EXPECT_GT(std::min({Red(own), Green(own), Blue(own)}), 180);
  for (int pos = 1; pos < 4; ++pos) EXPECT_EQ(Alpha(PixelAt(tint, BaseBandPoint(pos))), 0);
  // The neutral layer is open over every coloured part and opaque on the shared track.
  for (int pos = 0; pos < 4; ++pos) {
    EXPECT_EQ(Alpha(PixelAt(neutral, BaseBandPoint(pos))), 0) << "base " << pos;
    EXPECT_EQ(Alpha(PixelAt(neutral, SpritePoint(HomeColumn(pos)[2]))), 0) << "column " << pos;
    EXPECT_EQ(Alpha(PixelAt(neutral, SpritePoint(StarCell(pos)) + Vec2{0, 14})), 255);
  }
}

TEST(Palette, SeatColoursMapToTheirPawnPictures) {
  SpriteLibrary sprites;
  // The rows stand in the order of kPawnColors, which the loop relies on when it compares by
  // index.
  const uint8_t rgb[4][3] = {{192, 7, 13}, {50, 189, 255}, {254, 210, 27}, {3, 164, 74}};
  for (int i = 0; i < 4; ++i) {
    const auto c = PawnColorOf(rgb[i][0], rgb[i][1], rgb[i][2]);
    ASSERT_TRUE(c.has_value()) << i;
    EXPECT_EQ(*c, kPawnColors[i]);
    EXPECT_TRUE(sprites.Has(PawnSpriteName(*c, PawnPicture::Single)));
    EXPECT_TRUE(sprites.Has(PawnSpriteName(*c, PawnPicture::Pair)));
  }
  // A colour that belongs to no seat gives no value instead of the closest seat.
  EXPECT_FALSE(PawnColorOf(255, 255, 255).has_value());
}

TEST(Animations, DiceRollShowsEveryFrameInOrderAndSettles) {
  int last = -1;
  std::set<int> shown;
  // Steps of 0.01 s must be finer than the time a frame is shown, or a frame would be missed and
  // the count below would fall short.
  for (float t = 0; t <= kDiceRollSeconds; t += 0.01f) {
    const Pose p = DiceRollAt(t);
    // Frames may repeat but not go back; starting last at -1 lets frame 0 pass.
    EXPECT_GE(p.frame, last);
    last = p.frame;
    shown.insert(p.frame);
    EXPECT_GE(p.scale, 1.0f);
    EXPECT_LE(p.scale, kDiceRollPeakScale + 1e-4f);
  }
  EXPECT_EQ(shown.size(), static_cast<size_t>(kDiceRollFrames));
  EXPECT_FLOAT_EQ(DiceRollAt(kDiceRollSeconds).scale, 1.0f);
  // Long after the roll has ended the pose stays on the last frame.
  EXPECT_EQ(DiceRollAt(10).frame, kDiceRollFrames - 1);
}

TEST(Animations, WindowsAndBubblesEndWhereTheyShould) {
  EXPECT_NEAR(WindowShowAt(kWindowShowSeconds).scale, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(WindowShowAt(kWindowShowSeconds).alpha, 1.0f);
  EXPECT_FLOAT_EQ(WindowHideAt(kWindowHideSeconds).alpha, 0.0f);
  EXPECT_NEAR(BubbleAt(kBubblePopSeconds + 1).scale, 1.0f, 1e-4f);
  // The three phases follow each other, so their sum is the moment the bubble has faded out.
  EXPECT_NEAR(BubbleAt(kBubblePopSeconds + kBubbleHoldSeconds + kBubbleFadeSeconds).alpha, 0,
              1e-4f);
  for (float t = 0; t < 2; t += 0.05f) {
    EXPECT_GE(HighlightScaleAt(t), kHighlightMinScale - 1e-4f);
    EXPECT_LE(HighlightScaleAt(t), kHighlightMaxScale + 1e-4f);
  }
}

TEST(Fonts, FindsTheThreeFacesAndPrefersTheConfiguredFolder) {
  namespace fs = std::filesystem;
  for (FontFace face : {FontFace::Regular, FontFace::Bold, FontFace::Emoji}) {
    const auto path = FindFontFile(face);
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(fs::exists(*path)) << *path;
  }
  const fs::path dir = fs::path(VN_BINARY_DIR) / "font-override";
  fs::create_directories(dir);
  // Any real font will do as the override, so the bold face just found is copied. Overwriting lets
  // the test run again in the same build folder.
  fs::copy_file(*FindFontFile(FontFace::Bold), dir / "DejaVuSans-Bold.ttf",
                fs::copy_options::overwrite_existing);
  setenv("VN_FONT_DIR", dir.c_str(), 1);
  // The bold face was already looked up above, so this only passes if the variable is read on each
  // call.
  const auto bold = FindFontFile(FontFace::Bold);
  // Cleared before the assertions, since a failing ASSERT leaves the test at once and would leave
  // the variable set for later tests.
  unsetenv("VN_FONT_DIR");
  ASSERT_TRUE(bold.has_value());
  EXPECT_EQ(fs::path(*bold), dir / "DejaVuSans-Bold.ttf");
}

TEST(BoardArt, SeparateOverlaysPlacedPerPositionColourTheSamePartsAsTheTintLayer) {
  SpriteLibrary sprites;
  const PawnColor chosen[4] = {PawnColor::Green, PawnColor::Red, PawnColor::Blue,
                               PawnColor::Yellow};
  Canvas cv(kBoardSpriteSize, kBoardSpriteSize);
  const float half = kBoardSpriteSize / 2;
  for (int pos = 0; pos < 4; ++pos) {
    for (BoardOverlayPart part :
         {BoardOverlayPart::Base, BoardOverlayPart::HomeColumn, BoardOverlayPart::StartCell,
          BoardOverlayPart::EntranceArrow, BoardOverlayPart::HomeTriangle}) {
      const BoardOverlay o = PlaceBoardOverlay(part, pos);
      EXPECT_FLOAT_EQ(o.clockwiseDegrees, 90.0f * pos);
      const SpriteImage* img = sprites.Find(o.sprite);
      ASSERT_NE(img, nullptr) << o.sprite;
      // Overlay centres are measured from the middle of the board with y upward, while canvas y
      // grows downward. A centre of (10, 20) therefore lands at (half + 10, half - 20).
      cv.DrawSprite(*img, {half + o.centre.x, half - o.centre.y}, 1.0f, ColorOf(chosen[pos]),
                    o.clockwiseDegrees);
    }
  }
  // The neutral layer goes on last: it covers the shared track and leaves the coloured parts below
  // visible through its openings.
  cv.DrawImage(*sprites.Find("board_neutral"), {0, 0, kBoardSpriteSize, kBoardSpriteSize});
  const SpriteImage board = cv.ToSprite();
  for (int pos = 0; pos < 4; ++pos) {
    EXPECT_EQ(Nearest(PixelAt(board, BaseBandPoint(pos))), chosen[pos]) << "base " << pos;
    EXPECT_EQ(Nearest(PixelAt(board, SpritePoint(HomeColumn(pos)[2]))), chosen[pos]);
    EXPECT_EQ(Nearest(PixelAt(board, SpritePoint(StartCell(pos)) + Vec2{12, 12})), chosen[pos]);
  }
}

TEST(BoardGeometry, PositionsAreRotationsOfPositionZero) {
  struct Case {
    int position;
    GridCell start, finish;
  };
  // Each quarter turn takes (col, row) to (14 - row, col) around the centre cell (7, 7). The start
  // goes from (6, 13) to (1, 6), (8, 1) and (13, 8); the finish follows the same rule.
  const Case cases[] = {
      {0, {6, 13}, {7, 8}}, {1, {1, 6}, {6, 7}}, {2, {8, 1}, {7, 6}}, {3, {13, 8}, {8, 7}}};
  for (const Case& c : cases) {
    EXPECT_EQ(StartCell(c.position).col, c.start.col) << c.position;
    EXPECT_EQ(StartCell(c.position).row, c.start.row) << c.position;
    EXPECT_EQ(FinishCell(c.position).col, c.finish.col) << c.position;
    EXPECT_EQ(FinishCell(c.position).row, c.finish.row) << c.position;
  }
  const Vec2 start = BoardPoint(StartCell(0));
  // Cell (6, 13) is one column left of and six rows below the centre cell. At 34 units a cell,
  // with y upward, that is (-34, -204).
  EXPECT_FLOAT_EQ(start.x, -34.0f);
  EXPECT_FLOAT_EQ(start.y, -204.0f);
}

}  // namespace
}  // namespace vn::art
