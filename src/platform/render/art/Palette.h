#pragma once
// The four seat colours and the few shared tones the art is drawn in.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/art/Canvas.h"

namespace vn::art {

enum class PawnColor { Red = 0, Blue = 1, Yellow = 2, Green = 3 };

inline constexpr std::array<PawnColor, 4> kPawnColors{PawnColor::Red, PawnColor::Blue,
                                                      PawnColor::Yellow, PawnColor::Green};

// (192,7,13), (50,189,255), (254,210,27), (3,164,74)
Color ColorOf(PawnColor c);
// "red", "blue", "yellow", "green": the suffix of the per-colour sprite names.
std::string_view NameOf(PawnColor c);

enum class PawnPicture { Single, Pair };

// The shape each seat colour carries for players who cannot tell the colours apart: red a
// disc, blue a square, yellow a triangle, green a cross. `size` is about its radius (canvas
// units, y down).
Shape MarkShape(PawnColor c, Vec2 centre, float size);
// "pawn_red_marked", "pawn_multiple_blue_marked", ...: the per-colour pawns with their mark.
std::string MarkedPawnSpriteName(PawnColor c, PawnPicture picture);

// "pawn_red", "pawn_multiple_blue", ...: the per-colour pawn pictures. They keep their white
// cap and halo, which a tinted grey "pawn" cannot, so prefer them to tinting.
std::string PawnSpriteName(PawnColor c, PawnPicture picture);
// The seat colour an Image colour stands for (exact match of the four seat colours, as the
// table assigns them), or nothing.
std::optional<PawnColor> PawnColorOf(uint8_t r, uint8_t g, uint8_t b);

// Colours of display positions 0..3 in the baked "board" sprite: yellow, green, red, blue
// (turning that sprite clockwise by 90° moves every colour one position on).
inline constexpr std::array<PawnColor, 4> kBoardSpriteColors{PawnColor::Yellow, PawnColor::Green,
                                                             PawnColor::Red, PawnColor::Blue};

}  // namespace vn::art
