// The sprites drawn through SDL the way the renderer draws them: uploaded as RGBA32
// textures, blended, tinted with a colour mod and turned with SDL's own rotation.

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/render/art/BoardGeometry.h"
#include "platform/render/art/Palette.h"
#include "platform/render/art/SpriteLibrary.h"
#include "platform/render/art/SpriteTexture.h"

namespace vn::art {
namespace {

// Gives each test a software renderer that draws into a surface in memory, so drawn pixels can be
// read back directly. Draw paints a sprite over the whole target and ColourAt reads one point of
// the result.
class SoftwareTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    const int size = static_cast<int>(kBoardSpriteSize * 2);
    // RGBA32 means bytes in the order red, green, blue, alpha on any machine, which ColourAt
    // relies on. The surface has two pixels for each board unit.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  // Runs even when SetUp stopped halfway, hence the null checks. The renderer goes first because
  // it draws into the surface.
  void TearDown() override {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }

  void Draw(const SpriteImage& img, Color tint, double angleDegrees) {
    SDL_Texture* t = MakeTexture(renderer_, img);
    ASSERT_NE(t, nullptr);
    // Adding 0.5 rounds to the nearest step, so 1.0 gives 255. The tint's alpha is not used.
    SDL_SetTextureColorMod(t, static_cast<Uint8>(tint.r * 255 + 0.5f),
                           static_cast<Uint8>(tint.g * 255 + 0.5f),
                           static_cast<Uint8>(tint.b * 255 + 0.5f));
    // The null rectangles stretch the whole texture over the whole target, and the null centre
    // turns it about the middle.
    SDL_RenderCopyEx(renderer_, t, nullptr, nullptr, angleDegrees, nullptr, SDL_FLIP_NONE);
    SDL_DestroyTexture(t);
  }

  // The seat colour nearest to the drawn pixel at a board-sprite point.
  PawnColor ColourAt(Vec2 units) {
    // SDL may hold draws back in a queue; they must reach the surface before its memory is read.
    SDL_RenderFlush(renderer_);
    const int x = static_cast<int>(units.x * 2);
    const int y = static_cast<int>(units.y * 2);
    // Rows are pitch bytes apart, which can be more than width times four.
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    const uint8_t* p = row + x * 4;
    PawnColor best = PawnColor::Red;
    float bestD = 1e9f;
    for (PawnColor c : kPawnColors) {
      const Color k = ColorOf(c);
      const float d = (p[0] / 255.0f - k.r) * (p[0] / 255.0f - k.r) +
                      (p[1] / 255.0f - k.g) * (p[1] / 255.0f - k.g) +
                      (p[2] / 255.0f - k.b) * (p[2] / 255.0f - k.b);
      if (d < bestD) {
        bestD = d;
        best = c;
      }
    }
    return best;
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SpriteLibrary sprites_;
};

// Starts from one point in position 0's base and turns it to the asked position, so all four
// samples lie at matching places.
Vec2 BaseBand(int position) { return SpritePoint(RotateClockwise({0.0f, 11.5f}, position)); }

TEST_F(SoftwareTarget, BakedBoardTurnedByTheColourDrawMovesEachColourOnePositionPerStep) {
  for (int r = 0; r < 4; ++r) {
    // SDL turns clockwise on screen for positive angles.
    Draw(*sprites_.Find("board"), {1, 1, 1, 1}, 90.0 * r);
    for (int pos = 0; pos < 4; ++pos) {
      // After r turns a position shows the colour that started r positions earlier. With r 1,
      // position 0 shows entry (0 - 1 + 4) % 4 = 3. Adding 4 keeps the index from going negative.
      EXPECT_EQ(ColourAt(BaseBand(pos)), kBoardSpriteColors[(pos - r + 4) % 4])
          << "r " << r << " position " << pos;
    }
  }
}

TEST_F(SoftwareTarget, TintLayersUnderTheNeutralBoardGiveEveryPositionItsOwnColour) {
  const PawnColor chosen[4] = {PawnColor::Blue, PawnColor::Yellow, PawnColor::Green,
                               PawnColor::Red};
  for (int pos = 0; pos < 4; ++pos) {
    // The one tint picture holds position 0's parts only, so each turn of 90 degrees brings them
    // to the next position.
    Draw(*sprites_.Find("board_tint"), ColorOf(chosen[pos]), 90.0 * pos);
  }
  // Must come after the tints, because it is opaque on the track and open over the coloured parts.
  // White leaves its own colours unchanged.
  Draw(*sprites_.Find("board_neutral"), {1, 1, 1, 1}, 0);
  for (int pos = 0; pos < 4; ++pos) {
    EXPECT_EQ(ColourAt(BaseBand(pos)), chosen[pos]) << "position " << pos;
    EXPECT_EQ(ColourAt(SpritePoint(HomeColumn(pos)[2])), chosen[pos]) << "column " << pos;
  }
}

}  // namespace
}  // namespace vn::art
