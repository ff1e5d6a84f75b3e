// The 72 chat emoji, "emoji0".."emoji71": six packs of twelve by theme, rendered from the
// colour emoji font at its one bitmap size and scaled down. Pack 0 (faces) is free.

#include <array>
#include <cmath>
#include <string>

#include "platform/render/art/ArtGenerators.h"
#include "platform/render/art/ArtHelpers.h"
#include "platform/render/art/EmojiSet.h"

namespace vn::art {
namespace {

constexpr float kEmojiSize = 48;

// Without the emoji font the picture is a plain smiling face in the pack's colour, so that
// the chat still shows something to tap.
SpriteImage Fallback(int index) {
  static const uint32_t kPackColors[kEmojiPacks] = {0xFFD23F, 0xFF8A5B, 0x9BDB6A,
                                                    0xFF6F91, 0x5BC0FF, 0xB58CFF};
  Canvas cv(kEmojiSize, kEmojiSize);
  const Vec2 c{24, 24};
  const Color base = Hex(kPackColors[index / kEmojiPerPack]);
  cv.Fill(Circle(c, 20), Radial({18, 16}, 28, Lighter(base, 0.4f), Deeper(base, 0.3f)));
  cv.Fill(Ellipse({18, 20}, 2.4f, 3.2f), Hex(0x2E2433));
  cv.Fill(Ellipse({30, 20}, 2.4f, 3.2f), Hex(0x2E2433));
  cv.Fill(Arc({24, 26}, 8, 2.4f, 20, 160), Hex(0x2E2433));
  return cv.ToSprite();
}

SpriteImage Emoji(ArtContext& ctx, int index) {
  std::optional<SpriteImage> glyph = ctx.fonts.RenderEmoji(EmojiCodepoint(index));
  if (!glyph) return Fallback(index);
  // Fit the glyph bitmap into the square, keeping its aspect, centred.
  const int px = static_cast<int>(kEmojiSize * 2);
  const float fit =
      std::min(static_cast<float>(px) / glyph->width, static_cast<float>(px) / glyph->height) *
      0.94f;
  const int w = std::max(1, static_cast<int>(std::lround(glyph->width * fit)));
  const int h = std::max(1, static_cast<int>(std::lround(glyph->height * fit)));
  const SpriteImage scaled = Resize(*glyph, w, h);
  SpriteImage out;
  out.width = px;
  out.height = px;
  out.pixelsPerUnit = 2.0f;
  out.rgba.assign(static_cast<size_t>(px) * px, 0);
  const int ox = (px - w) / 2;
  const int oy = (px - h) / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      out.rgba[static_cast<size_t>(y + oy) * px + x + ox] = scaled.at(x, y);
    }
  }
  return out;
}

}  // namespace

char32_t EmojiCodepoint(int index) {
  static constexpr std::array<char32_t, kEmojiCount> kCodepoints{
      // Pack 0, faces (free).
      0x1F600, 0x1F602, 0x1F60D, 0x1F60E, 0x1F61C, 0x1F622, 0x1F621, 0x1F631, 0x1F914, 0x1F634,
      0x1F973, 0x1F607,
      // Pack 1, hands and hearts.
      0x1F44D, 0x1F44E, 0x1F44F, 0x1F64F, 0x1F44B, 0x1F4AA, 0x1F91E, 0x1F44C, 0x1F91D, 0x1F496,
      0x1F494, 0x1F525,
      // Pack 2, animals.
      0x1F436, 0x1F431, 0x1F42D, 0x1F98A, 0x1F43B, 0x1F43C, 0x1F428, 0x1F42F, 0x1F981, 0x1F438,
      0x1F435, 0x1F427,
      // Pack 3, food and sweets.
      0x1F355, 0x1F354, 0x1F35F, 0x1F369, 0x1F370, 0x1F366, 0x1F353, 0x1F349, 0x1F34C, 0x1F37F,
      0x1F36D, 0x1F9C1,
      // Pack 4, games and winning.
      0x1F3B2, 0x1F3C6, 0x1F947, 0x1F3AF, 0x1F3C0, 0x1F3AE, 0x1F0CF, 0x1F3B3, 0x1F3D3, 0x1F680,
      0x1F389, 0x1F451,
      // Pack 5, nature and magic.
      0x1F308, 0x1F31F, 0x1F319, 0x1F31E, 0x1F338, 0x1F33B, 0x1F340, 0x1F335, 0x1F984, 0x1F47B,
      0x1F48E, 0x1F381};
  if (index < 0 || index >= kEmojiCount) return 0;
  return kCodepoints[static_cast<size_t>(index)];
}

void RegisterEmojiArt(SpriteRegistry& out) {
  for (int i = 0; i < kEmojiCount; ++i) {
    out.emplace_back("emoji" + std::to_string(i), [i](ArtContext& ctx) { return Emoji(ctx, i); });
  }
}

}  // namespace vn::art
