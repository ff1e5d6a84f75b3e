#pragma once
// A picture drawn by the game itself: straight (not premultiplied) RGBA8888 pixels, each
// uint32_t holding the bytes R, G, B, A in memory order (SDL_PIXELFORMAT_RGBA32).

#include <cstdint>
#include <vector>

namespace vn::art {

struct SpriteImage {
  int width = 0;   // pixels
  int height = 0;  // pixels
  std::vector<uint32_t> rgba;
  // Pixels per canvas unit: the sprite is meant to be shown at width / pixelsPerUnit units.
  float pixelsPerUnit = 2.0f;
  // Optional 9-slice border in pixels (0 = no slicing on that side): the corners keep their
  // size, edges stretch along one axis and the middle along both.
  int sliceLeft = 0;
  int sliceTop = 0;
  int sliceRight = 0;
  int sliceBottom = 0;

  float canvasWidth() const { return static_cast<float>(width) / pixelsPerUnit; }
  float canvasHeight() const { return static_cast<float>(height) / pixelsPerUnit; }
  bool sliced() const { return sliceLeft + sliceTop + sliceRight + sliceBottom > 0; }

  uint32_t at(int x, int y) const { return rgba[static_cast<size_t>(y) * width + x]; }
};

inline uint8_t Red(uint32_t p) { return static_cast<uint8_t>(p); }
inline uint8_t Green(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
inline uint8_t Blue(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
inline uint8_t Alpha(uint32_t p) { return static_cast<uint8_t>(p >> 24); }
inline uint32_t PackRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}

}  // namespace vn::art
