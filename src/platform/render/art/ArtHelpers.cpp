/*
 * Draws centred text, title lettering, shadows and lit fills onto a Canvas. Text comes from the
 * FontCache as a pixel picture and goes through Place, which turns pixels into canvas units, so
 * callers give sizes in units whatever the canvas resolution. Title lettering is composed on
 * layers of its own before it reaches the target. Everything is painted back to front, so the
 * order of the calls decides what stays visible.
 */
#include "platform/render/art/ArtHelpers.h"

#include <cmath>

namespace vn::art {
namespace {

// Dividing by ppu gives units: 60 pixels at 2 per unit are 30 wide, 15 on each side of the centre.
void Place(Canvas& canvas, const SpriteImage& img, Vec2 centre, float ppu) {
  if (img.width == 0) return;
  const float w = img.width / ppu;
  const float h = img.height / ppu;
  canvas.DrawImage(img, {centre.x - w / 2, centre.y - h / 2, centre.x + w / 2, centre.y + h / 2});
}

}  // namespace

void DrawText(Canvas& canvas, FontCache& fonts, std::string_view utf8, FontFace face,
              float sizeUnits, Vec2 centre, Color fill, float outlineUnits, Color outline) {
  const float ppu = canvas.scale();
  // The font never goes below 4 pixels: 0.5 units at scale 2 round to 1 and are raised to 4.
  const int px = std::max(4, static_cast<int>(std::lround(sizeUnits * ppu)));
  if (outlineUnits > 0) {
    const int o = std::max(1, static_cast<int>(std::lround(outlineUnits * ppu)));
    Place(canvas, fonts.RenderText(utf8, face, px, outline, o), centre, ppu);
  }
  Place(canvas, fonts.RenderText(utf8, face, px, fill), centre, ppu);
}

void DrawTitleText(Canvas& canvas, FontCache& fonts, std::string_view utf8, float sizeUnits,
                   Vec2 centre, Color top, Color bottom, float outlineUnits, Color outline) {
  const float ppu = canvas.scale();
  const int px = std::max(4, static_cast<int>(std::lround(sizeUnits * ppu)));
  const int o = std::max(1, static_cast<int>(std::lround(outlineUnits * ppu)));
  const SpriteImage ring = fonts.RenderText(utf8, FontFace::Bold, px, outline, o);
  const SpriteImage body = fonts.RenderText(utf8, FontFace::Bold, px, {1, 1, 1, 1});
  // Nothing has reached the target canvas yet, so text without a picture leaves it untouched.
  if (body.width == 0) return;
  // Shadow and outline.
  Canvas layer(ring.width / ppu, ring.height / ppu, ppu);
  const Vec2 mid{layer.width() / 2, layer.height() / 2};
  Place(layer, ring, mid, ppu);
  const SpriteImage ringImg = layer.ToSprite();
  const float w = ringImg.width / ppu;
  const float h = ringImg.height / ppu;
  const float drop = sizeUnits * 0.06f;
  // The outline picture tinted black doubles as the shadow, lowered by 6 % of the font size: 3
  // units at size 50.
  canvas.DrawImage(
      ringImg,
      {centre.x - w / 2, centre.y - h / 2 + drop, centre.x + w / 2, centre.y + h / 2 + drop},
      {0, 0, 0, 0.35f});
  Place(canvas, ringImg, centre, ppu);
  // Gradient body: white text repainted atop with the gradient, then a gloss on its top half.
  Canvas fillLayer(body.width / ppu, body.height / ppu, ppu);
  const Vec2 fm{fillLayer.width() / 2, fillLayer.height() / 2};
  Place(fillLayer, body, fm, ppu);
  const Shape all = RoundRect(0, 0, fillLayer.width(), fillLayer.height(), 0);
  fillLayer.FillAtop(
      all, Linear({0, fillLayer.height() * 0.25f}, top, {0, fillLayer.height() * 0.8f}, bottom));
  fillLayer.FillAtop(RoundRect(0, 0, fillLayer.width(), fillLayer.height() * 0.47f, 0),
                     Solid({1, 1, 1, 0.22f}));
  Place(canvas, fillLayer.ToSprite(), centre, ppu);
}

void DropShadow(Canvas& canvas, const Shape& shape, Vec2 offset, float blur, float opacity) {
  canvas.Fill(Translate(shape, offset), Color{0, 0, 0, opacity}, blur);
}

void GlossyFill(Canvas& canvas, const Shape& shape, Color base, Vec2 light, float radius) {
  // Light is a point in the shape's own coordinates; the colour runs from lighter there to darker
  // at radius.
  canvas.Fill(shape, Radial(light, radius, Lighter(base, 0.35f), Darker(base, 0.28f)));
}

}  // namespace vn::art
