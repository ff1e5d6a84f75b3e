/*
 * Gives each PawnColor its RGB value, name, mark and sprite names. ColorOf and NameOf are the
 * base: the sprite names are built from NameOf, and PawnColorOf searches ColorOf backwards. A
 * further colour needs a case in each switch and an entry in kPawnColors.
 */
#include "platform/render/art/Palette.h"

namespace vn::art {

Color ColorOf(PawnColor c) {
  switch (c) {
    case PawnColor::Red:
      return Rgb(192, 7, 13);
    case PawnColor::Blue:
      return Rgb(50, 189, 255);
    case PawnColor::Yellow:
      return Rgb(254, 210, 27);
    case PawnColor::Green:
      return Rgb(3, 164, 74);
  }
  return {};
}

std::string_view NameOf(PawnColor c) {
  switch (c) {
    case PawnColor::Red:
      return "red";
    case PawnColor::Blue:
      return "blue";
    case PawnColor::Yellow:
      return "yellow";
    case PawnColor::Green:
      return "green";
  }
  return "";
}

std::string PawnSpriteName(PawnColor c, PawnPicture picture) {
  return std::string(picture == PawnPicture::Pair ? "pawn_multiple_" : "pawn_") +
         std::string(NameOf(c));
}

// At the size 5 used in the pawn caps the disc has radius 4.1 and the square an edge of 7.4; all
// four marks stay inside the cap's radius of 7.
Shape MarkShape(PawnColor c, Vec2 o, float size) {
  switch (c) {
    case PawnColor::Red:
      return Circle(o, 0.82f * size);
    case PawnColor::Blue:
      return RoundRect(o.x - 0.74f * size, o.y - 0.74f * size, 1.48f * size, 1.48f * size, 0.18f * size);
    case PawnColor::Yellow:
      return Grow(Polygon({o + Vec2{0, -1.0f * size}, o + Vec2{0.92f * size, 0.68f * size},
                           o + Vec2{-0.92f * size, 0.68f * size}}),
                  0.06f * size);
    case PawnColor::Green:
      return Union(RoundRect(o.x - size, o.y - 0.3f * size, 2 * size, 0.6f * size, 0.12f * size),
                   RoundRect(o.x - 0.3f * size, o.y - size, 0.6f * size, 2 * size, 0.12f * size));
  }
  return Circle(o, size);
}

std::string MarkedPawnSpriteName(PawnColor c, PawnPicture picture) {
  return PawnSpriteName(c, picture) + "_marked";
}

std::optional<PawnColor> PawnColorOf(uint8_t r, uint8_t g, uint8_t b) {
  for (PawnColor c : kPawnColors) {
    const Color k = ColorOf(c);
    // Rounds instead of truncating, because a channel held as a fraction of 255 can come back
    // slightly below its whole number.
    auto q = [](float v) { return static_cast<uint8_t>(v * 255.0f + 0.5f); };
    if (q(k.r) == r && q(k.g) == g && q(k.b) == b) return c;
  }
  return std::nullopt;
}

}  // namespace vn::art
