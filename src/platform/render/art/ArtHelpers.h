#pragma once
// Drawing pieces that several sprite groups share: text, shadows, glossy fills.

#include <string_view>

#include "platform/render/art/Canvas.h"
#include "platform/render/art/Fonts.h"

namespace vn::art {

// Text centred at a point; sizeUnits is the font size in canvas units. An outline of
// outlineUnits (0 = none) is drawn behind it.
void DrawText(Canvas& canvas, FontCache& fonts, std::string_view utf8, FontFace face,
              float sizeUnits, Vec2 centre, Color fill, float outlineUnits = 0.0f,
              Color outline = {0, 0, 0, 1});

// Text filled with a vertical gradient from top to bottom colour, with an outline and a
// soft drop shadow: title lettering.
void DrawTitleText(Canvas& canvas, FontCache& fonts, std::string_view utf8, float sizeUnits,
                   Vec2 centre, Color top, Color bottom, float outlineUnits, Color outline);

// A soft shadow of the shape, moved by offset.
void DropShadow(Canvas& canvas, const Shape& shape, Vec2 offset, float blur, float opacity);

// A glossy fill: the colour lit from the top-left, a darker rim, and a soft highlight.
void GlossyFill(Canvas& canvas, const Shape& shape, Color base, Vec2 light, float radius);

}  // namespace vn::art
