/*
 * Draws a profile picture as an uncompressed BMP held in a string. The person's id is hashed, the
 * hash picks a background and a figure colour, and each pixel is then tested against a head circle
 * and a shoulder ellipse. Nothing random or stored takes part, so the same id and size give the
 * same bytes.
 */
#include "services/backend/Picture.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vn::server::social {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

std::uint32_t fnv1a(std::string_view s) {
  std::uint32_t h = 2166136261u;
  // Iterating as unsigned char keeps bytes above 127 from being sign-extended into the hash; the
  // multiplication wraps modulo 2^32 by design.
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

Rgb fromHue(std::uint32_t hue, int light) {
  // Six hue sectors blended linearly; `light` lifts every channel.
  const int h = static_cast<int>(hue % 360);
  // The channel that ramps up and down between sectors. Hue 90 gives 255 * 30 / 60 = 127, so
  // sector 1 yields {127, 255, 0}; with light 60 that is mixed to {157, 255, 60}.
  const int x = 255 * (60 - std::abs(h % 120 - 60)) / 60;
  std::array<int, 3> c{};
  switch (h / 60) {
    case 0:
      c = {255, x, 0};
      break;
    case 1:
      c = {x, 255, 0};
      break;
    case 2:
      c = {0, 255, x};
      break;
    case 3:
      c = {0, x, 255};
      break;
    case 4:
      c = {x, 0, 255};
      break;
    default:
      c = {255, 0, x};
      break;
  }
  auto mix = [light](int v) { return static_cast<std::uint8_t>(v * (255 - light) / 255 + light); };
  return {mix(c[0]), mix(c[1]), mix(c[2])};
}

// Writes the low byte first, as BMP requires, whatever the host's byte order.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

std::string profilePictureBmp(std::string_view personId, int size) {
  // Keeps the size positive and the byte counts below well within 32 bits: 0 becomes 16 and 1000
  // becomes 512.
  size = std::clamp(size, kPictureSizeMin, kPictureSizeMax);
  const std::uint32_t h = fnv1a(personId);
  const Rgb background = fromHue(h, 60);
  const Rgb figure = fromHue(h + 180, 200);

  // BMP rows are padded to a multiple of four bytes: at size 17, 51 pixel bytes become 52.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(size) * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(size);
  std::string out;
  out.reserve(54 + pixelBytes);
  out += "BM";
  put32(out, 54 + pixelBytes);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);  // BITMAPINFOHEADER
  put32(out, static_cast<std::uint32_t>(size));
  put32(out, static_cast<std::uint32_t>(size));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, pixelBytes);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);

  const double s = size;
  for (int row = size - 1; row >= 0; --row) {  // BMP rows run bottom-up
    std::uint32_t written = 0;
    for (int col = 0; col < size; ++col) {
      const double x = (col + 0.5) / s - 0.5;
      const double y = (row + 0.5) / s;
      const double hx = x, hy = y - 0.38;  // head
      const double bx = x, by = y - 1.0;   // shoulders
      // Coordinates are fractions of the picture with y growing downwards. The head spans y 0.21
      // to 0.55; the shoulders are centred on the bottom edge, and the factor 1.6 flattens them so
      // they rise only to about 0.67.
      const bool inFigure =
          hx * hx + hy * hy < 0.17 * 0.17 || bx * bx + by * by * 1.6 < 0.42 * 0.42;
      const Rgb c = inFigure ? figure : background;
      // BMP stores a pixel as blue, green, red.
      out += static_cast<char>(c.b);
      out += static_cast<char>(c.g);
      out += static_cast<char>(c.r);
      written += 3;
    }
    out.append(rowBytes - written, '\0');
  }
  return out;
}

}  // namespace vn::server::social
