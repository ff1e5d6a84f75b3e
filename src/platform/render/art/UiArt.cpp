// The interface skin: buttons, windows, dialogs, toggles, fields, rows, sliders, bubbles,
// coin and cash, the fortune wheel, the title art, backgrounds and white (tintable) icons.

#include <cmath>
#include <numbers>
#include <string>

#include "platform/render/art/ArtGenerators.h"
#include "platform/render/art/ArtHelpers.h"
#include "platform/render/art/Palette.h"

namespace vn::art {
namespace {

const Color kInkDark = Hex(0x241C4A);

// Borders come in canvas units, like the shapes, and are stored in the sprite's pixels: at 2
// pixels per unit a border of 26 becomes 52. The cast drops any fraction. A border has to reach
// past the corner curve, or stretching distorts the curve.
void Slice(SpriteImage& img, float left, float top, float right, float bottom) {
  img.sliceLeft = static_cast<int>(left * img.pixelsPerUnit);
  img.sliceTop = static_cast<int>(top * img.pixelsPerUnit);
  img.sliceRight = static_cast<int>(right * img.pixelsPerUnit);
  img.sliceBottom = static_cast<int>(bottom * img.pixelsPerUnit);
}

// Layers go from back to front. The base runs from y 6 to 56 and the face from 2 to 50, so a
// 6-unit strip of the darker base stays visible below and reads as thickness. Base and outlines
// are derived from the bottom colour alone.
SpriteImage Button(uint32_t top, uint32_t bottom) {
  Canvas cv(160, 60);
  const Color t = Hex(top);
  const Color b = Hex(bottom);
  const Shape base = RoundRect(2, 6, 156, 50, 20);
  const Shape face = RoundRect(2, 2, 156, 48, 20);
  DropShadow(cv, base, {0, 2.5f}, 3.0f, 0.35f);
  cv.Fill(Grow(base, 1.5f), Deeper(b, 0.6f));
  cv.Fill(base, Deeper(b, 0.3f));
  cv.Fill(Grow(face, 1.5f), Deeper(b, 0.6f));
  cv.Fill(face, Linear({0, 2}, t, {0, 50}, b));
  cv.FillAtop(RoundRect(8, 4.5f, 144, 19, 10), Solid({1, 1, 1, 0.3f}), 2.0f);
  cv.Fill(Outline(Grow(face, -1.2f), 1.2f), Color{1, 1, 1, 0.25f});
  SpriteImage img = cv.ToSprite();
  // The left curve ends at 2 + 20 = 22 units, within the border of 26, and the gloss ends at y
  // 23.5, within the top border of 24.
  Slice(img, 26, 24, 26, 28);
  return img;
}

SpriteImage Window(ArtContext&) {
  Canvas cv(320, 420);
  const Shape outer = RoundRect(4, 4, 312, 410, 30);
  DropShadow(cv, outer, {0, 5}, 8, 0.45f);
  cv.Fill(Grow(outer, 2), kInkDark);
  cv.Fill(outer, Linear({0, 4}, Hex(0x7A6BFF), {0, 414}, Hex(0x4533B8)));
  cv.Fill(Outline(Grow(outer, -2), 1.5f), Color{1, 1, 1, 0.35f});
  const Shape inner = RoundRect(16, 16, 288, 386, 20);
  // Painted before the sheet and 2 units higher, so only a dark edge along the sheet's top remains
  // visible.
  cv.Fill(Translate(inner, {0, -2}), Color{0, 0, 0, 0.25f}, 2);
  cv.Fill(inner, Linear({0, 16}, Hex(0xFFFBF3), {0, 402}, Hex(0xF1E6D4)));
  SpriteImage img = cv.ToSprite();
  // The inner sheet's curve ends at 16 + 20 = 36 units and the outer one at 34, so a border of 44
  // keeps both unstretched.
  Slice(img, 44, 44, 44, 44);
  return img;
}

SpriteImage Dialog(ArtContext&) {
  Canvas cv(300, 220);
  const Shape outer = RoundRect(4, 4, 292, 210, 24);
  DropShadow(cv, outer, {0, 5}, 8, 0.45f);
  cv.Fill(Grow(outer, 2), kInkDark);
  cv.Fill(outer, Linear({0, 4}, Hex(0xFFFFFF), {0, 214}, Hex(0xEEF0F8)));
  // Header band: the title sits on it.
  const Shape header = Intersect(outer, RoundRect(0, 0, 300, 58, 0));
  // The band was intersected with the dialog's outline, so it follows the rounded top corners
  // instead of poking out of them.
  cv.Fill(header, Linear({0, 4}, Hex(0xFF9F43), {0, 58}, Hex(0xF2672E)));
  cv.FillAtop(RoundRect(10, 6, 280, 20, 10), Solid({1, 1, 1, 0.25f}), 2);
  cv.Fill(RoundRect(4, 57, 292, 2.5f, 0), Color{0, 0, 0, 0.15f});
  SpriteImage img = cv.ToSprite();
  // The header and its divider end at y 59.5. A top border of 70 holds both, so the header keeps
  // its height when the dialog is stretched taller.
  Slice(img, 34, 70, 34, 34);
  return img;
}

SpriteImage WindowTitle(ArtContext&) {
  // A ribbon for window titles: a band with folded ends tucked behind it.
  Canvas cv(280, 68);
  // side points outward: -1 draws the left tail, +1 the right. Moving back by side * 12 cuts the
  // notch, at 3.5 + 12 = 15.5 on the left and 276.5 - 12 = 264.5 on the right. Both tails come
  // before the band, which then covers their inner ends.
  for (float side : {-1.0f, 1.0f}) {
    const float x = side < 0 ? 3.5f : 276.5f;
    const float in = side < 0 ? 30.0f : 250.0f;
    const Shape tail =
        Grow(Polygon({{x, 22}, {in, 22}, {in, 58}, {x, 58}, {x - side * 12, 40}}), 1.5f);
    cv.Fill(Grow(tail, 1.5f), kInkDark);
    cv.Fill(tail, Linear({0, 22}, Hex(0xE0521F), {0, 58}, Hex(0xA8321A)));
  }
  const Shape band = RoundRect(18, 6, 244, 48, 12);
  DropShadow(cv, band, {0, 3}, 3, 0.35f);
  cv.Fill(Grow(band, 2), kInkDark);
  cv.Fill(band, Linear({0, 6}, Hex(0xFFB152), {0, 54}, Hex(0xF2672E)));
  cv.FillAtop(RoundRect(24, 9, 232, 16, 8), Solid({1, 1, 1, 0.3f}), 2);
  SpriteImage img = cv.ToSprite();
  // The tails reach inward to x 30 and 250, so side borders of 44 keep the folds and notches out
  // of the stretched middle.
  Slice(img, 44, 26, 44, 30);
  return img;
}

SpriteImage DarkPanel(ArtContext&) {
  Canvas cv(120, 120);
  const Shape p = RoundRect(2, 2, 116, 116, 22);
  // The fill is partly transparent (alpha 0.62), so the scene behind the panel shows through it.
  cv.Fill(p, Color{0.05f, 0.04f, 0.16f, 0.62f});
  cv.Fill(Outline(Grow(p, -1), 1.4f), Color{1, 1, 1, 0.18f});
  SpriteImage img = cv.ToSprite();
  Slice(img, 28, 28, 28, 28);
  return img;
}

SpriteImage AvatarPanel(ArtContext&) {
  Canvas cv(160, 44);
  const Shape p = RoundRect(2, 2, 156, 38, 19);
  DropShadow(cv, p, {0, 2}, 3, 0.35f);
  cv.Fill(Grow(p, 1.5f), kInkDark);
  cv.Fill(p, Linear({0, 2}, Hex(0x4B3FA8), {0, 40}, Hex(0x2D2470)));
  cv.FillAtop(RoundRect(8, 4, 144, 12, 6), Solid({1, 1, 1, 0.18f}), 2);
  SpriteImage img = cv.ToSprite();
  // With a radius of half the height the ends are half circles, finished at 2 + 19 = 21 units.
  // Borders of 20 above and below leave only 4 of the 44 units to stretch vertically.
  Slice(img, 22, 20, 22, 20);
  return img;
}

SpriteImage Toggle(bool on) {
  Canvas cv(76, 40);
  const Shape track = RoundRect(3, 4, 70, 32, 16);
  cv.Fill(Grow(track, 1.5f), kInkDark);
  if (on) {
    cv.Fill(track, Linear({0, 4}, Hex(0x3ED27A), {0, 36}, Hex(0x1F9E57)));
  } else {
    cv.Fill(track, Linear({0, 4}, Hex(0x9AA0B4), {0, 36}, Hex(0xC5CAD8)));
  }
  cv.FillAtop(RoundRect(3, 4, 70, 8, 4), Solid({0, 0, 0, 0.15f}), 3);
  // The track is centred on x 38, and the knob sits 17 units to either side of it: 55 for on, 21
  // for off.
  const Vec2 knob{on ? 55.0f : 21.0f, 20};
  cv.Fill(Circle(knob + Vec2{0, 2}, 13), Color{0, 0, 0, 0.3f}, 2);
  cv.Fill(Circle(knob, 13),
          Linear(knob - Vec2{0, 13}, Hex(0xFFFFFF), knob + Vec2{0, 13}, Hex(0xDDE2EE)));
  // The mark goes on the side the knob has left. When on, the knob covers x 42 to 68 and the tick
  // spans 12 to 27; when off, it covers 8 to 34 and the cross spans 50 to 60. Moving the knob
  // means moving the marks too.
  if (on) {
    cv.Fill(Union(Capsule({12, 20}, {17, 25}, 1.8f), Capsule({17, 25}, {27, 14}, 1.8f)),
            Color{1, 1, 1, 0.95f});
  } else {
    cv.Fill(Union(Capsule({50, 15}, {60, 25}, 1.8f), Capsule({60, 15}, {50, 25}, 1.8f)),
            Color{1, 1, 1, 0.9f});
  }
  return cv.ToSprite();
}

SpriteImage InputField(ArtContext&) {
  Canvas cv(240, 52);
  const Shape p = RoundRect(2, 2, 236, 48, 14);
  cv.Fill(Grow(p, 1.5f), Hex(0xB7BCD3));
  cv.Fill(p, Hex(0xFFFFFF));
  cv.FillAtop(RoundRect(2, 2, 236, 10, 5), Solid({0.2f, 0.2f, 0.35f, 0.14f}), 4);
  SpriteImage img = cv.ToSprite();
  Slice(img, 20, 20, 20, 20);
  return img;
}

SpriteImage ListRow(ArtContext&) {
  // The row ends at y 65 of 72, which leaves room below for the shadow.
  Canvas cv(320, 72);
  const Shape p = RoundRect(3, 3, 314, 62, 16);
  DropShadow(cv, p, {0, 2.5f}, 3, 0.25f);
  cv.Fill(Grow(p, 1.2f), Hex(0xD8CCB6));
  cv.Fill(p, Linear({0, 3}, Hex(0xFFFFFF), {0, 65}, Hex(0xF6EEDF)));
  SpriteImage img = cv.ToSprite();
  // The bottom border of 24 starts at y 48, just above the lower curve, which begins at 65 - 16 =
  // 49.
  Slice(img, 22, 22, 22, 24);
  return img;
}

SpriteImage Tab(ArtContext&) {
  // White: tinted by the shop's tab colours.
  Canvas cv(120, 48);
  const Shape p = RoundRect(2, 2, 116, 44, 14);
  // Pure greys keep the tint's hue under a multiplying tint: 0xD6 is 214 of 255, so the lower edge
  // shows the tint at about 84% brightness.
  cv.Fill(p, Linear({0, 2}, Hex(0xFFFFFF), {0, 46}, Hex(0xD6D6D6)));
  cv.FillAtop(RoundRect(6, 4, 108, 14, 7), Solid({1, 1, 1, 0.4f}), 2);
  SpriteImage img = cv.ToSprite();
  Slice(img, 18, 18, 18, 18);
  return img;
}

// Track and fill share one canvas, one shape and one set of borders, so a fill laid over a track
// of the same size lines up with it. Change these for both together.
SpriteImage SliderBar(bool fill) {
  Canvas cv(200, 20);
  const Shape p = RoundRect(2, 3, 196, 14, 7);
  if (fill) {
    cv.Fill(p, Linear({0, 3}, Hex(0xFFD54A), {0, 17}, Hex(0xFF9A1F)));
    cv.FillAtop(RoundRect(4, 4, 192, 5, 2.5f), Solid({1, 1, 1, 0.4f}), 1.5f);
  } else {
    cv.Fill(Grow(p, 1.5f), kInkDark);
    cv.Fill(p, Hex(0x3A3270));
    cv.FillAtop(RoundRect(2, 3, 196, 5, 2.5f), Solid({0, 0, 0, 0.3f}), 2);
  }
  SpriteImage img = cv.ToSprite();
  // The rounded ends stop at 2 + 7 = 9 units, within the side borders of 10.
  Slice(img, 10, 9, 10, 9);
  return img;
}

SpriteImage SliderHandle(ArtContext&) {
  Canvas cv(34, 34);
  // The centre is 1 unit above the canvas middle, making room for the shadow below.
  const Vec2 c{17, 16};
  cv.Fill(Circle(c + Vec2{0, 2}, 13), Color{0, 0, 0, 0.35f}, 2);
  cv.Fill(Circle(c, 13.5f), kInkDark);
  cv.Fill(Circle(c, 12), Linear(c - Vec2{0, 12}, Hex(0xFFFFFF), c + Vec2{0, 12}, Hex(0xD5DBEA)));
  cv.Fill(Circle(c, 5), Linear(c - Vec2{0, 5}, Hex(0xFFB02E), c + Vec2{0, 5}, Hex(0xF06A1F)));
  return cv.ToSprite();
}

SpriteImage CloseButton(ArtContext&) {
  Canvas cv(46, 46);
  const Vec2 c{23, 22};
  cv.Fill(Circle(c + Vec2{0, 2.5f}, 19), Color{0, 0, 0, 0.35f}, 2.5f);
  // This disc has the radius of the ink disc painted next but lies 2 units lower, so only a
  // crescent along the bottom is left of it.
  cv.Fill(Circle(c + Vec2{0, 2}, 20), Hex(0x8E1630));
  cv.Fill(Circle(c, 20), kInkDark);
  cv.Fill(Circle(c, 18.2f), Linear(c - Vec2{0, 18}, Hex(0xFF7A8A), c + Vec2{0, 18}, Hex(0xE0304A)));
  cv.FillAtop(Ellipse(c + Vec2{0, -9}, 12, 6), Solid({1, 1, 1, 0.3f}), 2);
  const Shape x = Union(Capsule(c + Vec2{-7, -7}, c + Vec2{7, 7}, 3.0f),
                        Capsule(c + Vec2{7, -7}, c + Vec2{-7, 7}, 3.0f));
  cv.Fill(Translate(x, {0, 1}), Color{0.4f, 0, 0.1f, 0.4f}, 1);
  cv.Fill(x, Hex(0xFFFFFF));
  return cv.ToSprite();
}

// Sizes and offsets scale with r, so one routine serves the small coins on the wheel as well as
// the single coin. The darker edge is shifted down by 0.12 r, so a coin reaches 1.12 r below c.
void CoinAt(Canvas& cv, Vec2 c, float r) {
  cv.Fill(Circle(c + Vec2{0, r * 0.12f}, r), Hex(0xB8660A));
  cv.Fill(Circle(c, r), Hex(0x8A4A00));
  cv.Fill(Circle(c, r * 0.92f),
          Linear(c - Vec2{r, r}, Hex(0xFFF1A6), c + Vec2{r, r}, Hex(0xF2A516)));
  cv.Fill(Ring(c, r * 0.7f, r * 0.08f), Color{0.65f, 0.35f, 0.0f, 0.45f});
  const Shape star = Grow(Star(c, r * 0.45f, r * 0.2f, 5), r * 0.04f);
  cv.Fill(Translate(star, {0, r * 0.05f}), Color{0.6f, 0.3f, 0, 0.5f}, 0.5f);
  cv.Fill(star, Linear(c - Vec2{0, r * 0.5f}, Hex(0xFFFBE0), c + Vec2{0, r * 0.5f}, Hex(0xFFC93A)));
  cv.FillAtop(Ellipse(c + Vec2{-r * 0.35f, -r * 0.45f}, r * 0.45f, r * 0.2f),
              Solid({1, 1, 1, 0.5f}), r * 0.12f);
}

SpriteImage Coin(ArtContext&) {
  Canvas cv(36, 36);
  // The lowest point is 17 + 1.12 × 15.5 = 34.36, which still fits the 36-unit canvas.
  CoinAt(cv, {18, 17}, 15.5f);
  return cv.ToSprite();
}

SpriteImage CoinStack(ArtContext&) {
  Canvas cv(56, 48);
  // Later coins cover earlier ones, so the upper coin has to be drawn last to lie on top.
  CoinAt(cv, {20, 30}, 14);
  CoinAt(cv, {36, 28}, 14);
  CoinAt(cv, {28, 18}, 14);
  return cv.ToSprite();
}

SpriteImage Cash(ArtContext& ctx) {
  Canvas cv(48, 32);
  // The second note is turned by 8 degrees and painted first, so just its edges show from behind
  // the front one.
  const Shape back = RotateShape(RoundRect(6, 3, 38, 24, 3), {25, 15}, -8);
  cv.Fill(Grow(back, 1.2f), Hex(0x1B5E33));
  cv.Fill(back, Hex(0x5CC27E));
  const Shape note = RoundRect(3, 6, 42, 24, 3.5f);
  DropShadow(cv, note, {0, 1.5f}, 2, 0.3f);
  cv.Fill(Grow(note, 1.2f), Hex(0x1B5E33));
  cv.Fill(note, Linear({0, 6}, Hex(0x9BE8A8), {0, 30}, Hex(0x3BAA5E)));
  cv.Fill(Outline(RoundRect(6, 9, 36, 18, 2), 1.0f), Color{1, 1, 1, 0.6f});
  cv.Fill(Circle({24, 18}, 7.5f), Hex(0xE6FFE9));
  DrawText(cv, ctx.fonts, "$", FontFace::Bold, 12, {24, 18.2f}, Hex(0x1F7A41));
  return cv.ToSprite();
}

SpriteImage ChatBubble(bool mirrored) {
  Canvas cv(200, 92);
  // The mirrored tail reflects the plain one across the 200-unit width: 14 and 186, 22 and 178, 44
  // and 156 each add up to 200.
  const float tipX = mirrored ? 186.0f : 14.0f;
  const float baseA = mirrored ? 156.0f : 22.0f;
  const float baseB = mirrored ? 178.0f : 44.0f;
  // Body and tail are joined before painting, so shadow, border and gradient treat them as one
  // outline and no seam appears between them.
  const Shape bubble = Union(RoundRect(3, 3, 194, 70, 22),
                             Grow(Polygon({{baseA, 68}, {baseB, 68}, {tipX, 88}}), 1.5f));
  DropShadow(cv, bubble, {0, 2.5f}, 3, 0.3f);
  cv.Fill(Grow(bubble, 1.6f), Hex(0x3A3270));
  cv.Fill(bubble, Linear({0, 3}, Hex(0xFFFFFF), {0, 80}, Hex(0xEEF1F8)));
  SpriteImage img = cv.ToSprite();
  // The border on the tail's side is 50 instead of 26. It holds the whole tail, whose base ends 44
  // units from that edge, so stretching the bubble for longer text does not widen the tail.
  if (mirrored) {
    Slice(img, 26, 26, 50, 30);
  } else {
    Slice(img, 50, 26, 26, 30);
  }
  return img;
}

// Builds the wheel outside in: rim discs, then the sectors with their dividers and coins, then
// bulbs and hub. Since sector i is centred 45 × i degrees clockwise from the top, turning the
// whole sprite 45 × i degrees the other way brings that sector to the top.
SpriteImage Wheel(ArtContext&) {
  constexpr int kSectors = 8;
  Canvas cv(400, 400);
  const Vec2 c{200, 200};
  const float R = 176;
  // The position in this array is the sector's number. Raising kSectors without adding colours
  // would leave the extra entries at zero.
  const uint32_t colors[kSectors] = {0xFF5E7E, 0xFFC93C, 0x4CC9F0, 0x7BD389,
                                     0xB980F0, 0xFF9F43, 0x3DD6C4, 0xFF7AC8};
  DropShadow(cv, Circle(c, 194), {0, 5}, 8, 0.4f);
  cv.Fill(Circle(c, 195), Hex(0x5A1030));
  cv.Fill(Circle(c, 193), Linear({0, 7}, Hex(0xFFD86B), {0, 393}, Hex(0xC8740E)));
  cv.Fill(Circle(c, 181), Hex(0x6A1538));
  // Sector i is centred on angle 360/N × i measured clockwise from the top.
  const float span = 360.0f / kSectors;
  for (int i = 0; i < kSectors; ++i) {
    std::vector<Vec2> wedge{c};
    // Angle 0 points right and y grows downward, so -90 is the top. Sector 0 runs from -112.5 to
    // -67.5 degrees, half a sector to each side of it.
    const float from = -90.0f + span * i - span / 2;
    // The 25 points make 24 chords of 1.875 degrees each. At radius 176 they stay within 0.03
    // units of the true arc, so the edge looks round.
    for (int k = 0; k <= 24; ++k) {
      const float a = (from + span * k / 24) * std::numbers::pi_v<float> / 180;
      wedge.push_back(c + Vec2{std::cos(a), std::sin(a)} * R);
    }
    const Color col = Hex(colors[i]);
    // The gradient is centred 60% of the way out, which puts the lightest part in the wide area of
    // the sector.
    const Vec2 mid = c + Rotate({0, -R * 0.6f}, span * i);
    cv.Fill(Polygon(std::move(wedge)),
            Radial(mid, R * 0.9f, Lighter(col, 0.3f), Deeper(col, 0.25f)));
    // Divider and a small coin near the rim of each sector.
    const Vec2 edge = c + Rotate({0, -R}, span * i - span / 2);
    // Each sector draws only the divider at its starting edge, so eight passes give eight lines
    // and none is drawn twice.
    cv.Fill(Capsule(c, edge, 2.0f), Color{1, 1, 1, 0.85f});
    CoinAt(cv, c + Rotate({0, -R * 0.8f}, span * i), 11);
  }
  cv.Fill(Ring(c, R, 3), Color{1, 1, 1, 0.8f});
  // Bulbs around the rim.
  for (int k = 0; k < 24; ++k) {
    // Radius 187 is midway between the gold disc's edge at 193 and the dark disc's at 181, and 24
    // steps of 15 degrees close the circle.
    const Vec2 p = c + Rotate({0, -187}, 15.0f * k);
    cv.Fill(Circle(p, 5.5f), Color{1, 1, 0.8f, 0.45f}, 3);
    // The two bulb colours alternate. The count has to stay even, or two equal bulbs would meet at
    // the top.
    cv.Fill(Circle(p, 3.6f), k % 2 ? Hex(0xFFFFFF) : Hex(0xFFF09A));
  }
  // Hub.
  cv.Fill(Circle(c, 34), Color{0, 0, 0, 0.3f}, 4);
  // The hub is painted after the sectors to cover the point where wedges and dividers meet.
  cv.Fill(Circle(c, 31), Hex(0x6A1538));
  cv.Fill(Circle(c, 29), Linear(c - Vec2{0, 29}, Hex(0xFFF1A6), c + Vec2{0, 29}, Hex(0xE79A12)));
  cv.Fill(Grow(Star(c, 17, 7.5f, 5), 1.0f),
          Linear(c - Vec2{0, 17}, Hex(0xFFFFFF), c + Vec2{0, 17}, Hex(0xFFD84A)));
  return cv.ToSprite();
}

SpriteImage WheelPointer(ArtContext&) {
  Canvas cv(48, 64);
  // The triangle's base at y 26 is 13 units wide to each side, while the circle is still about
  // 13.7 there, so its corners vanish inside the circle and only the sides leading to the tip at y
  // 58 show.
  const Shape pin =
      Grow(Union(Circle({24, 20}, 15), Polygon({{11, 26}, {37, 26}, {24, 58}})), 0.5f);
  DropShadow(cv, pin, {0, 3}, 3, 0.4f);
  cv.Fill(Grow(pin, 2), Hex(0x5A1030));
  cv.Fill(pin, Linear({0, 4}, Hex(0xFF6F7F), {0, 58}, Hex(0xC8102E)));
  cv.FillAtop(Ellipse({19, 12}, 8, 4), Solid({1, 1, 1, 0.45f}), 2);
  cv.Fill(Circle({24, 20}, 6.5f), Hex(0x5A1030));
  cv.Fill(Circle({24, 20}, 5), Linear({0, 15}, Hex(0xFFF1A6), {0, 25}, Hex(0xE79A12)));
  return cv.ToSprite();
}

SpriteImage Logo(ArtContext& ctx) {
  Canvas cv(470, 200);
  // A soft glow behind the lettering.
  cv.Fill(Ellipse({235, 104}, 220, 70), Color{1, 0.85f, 0.4f, 0.25f}, 40);
  // Drawn at this canvas's own resolution times the scale, so they stay crisp.
  const float ppu = cv.scale();
  // The factor multiplied into ppu and the scale given to DrawSprite have to match, 1.3 for the
  // die. With a canvas scale of 2 the die is generated at 2.6 pixels per unit, enough to be shown
  // 1.3 times larger without blurring.
  cv.DrawSprite(DrawDiceRollFrame(3, ppu * 1.3f), {62, 58}, 1.3f, {1, 1, 1, 1}, -14);
  cv.DrawSprite(DrawPawnSprite(ColorOf(PawnColor::Blue), ppu * 1.2f), {436, 62}, 1.2f, {1, 1, 1, 1},
                18);
  cv.DrawSprite(DrawPawnSprite(ColorOf(PawnColor::Red), ppu * 1.45f), {410, 50}, 1.45f,
                {1, 1, 1, 1}, 8);
  // The title follows the die and the pawns, so the lettering lies over them where they overlap.
  DrawTitleText(cv, ctx.fonts, "VORNELLE", 70, {235, 106}, Hex(0xFFF27A), Hex(0xFF8A1F), 5.5f,
                kInkDark);
  // A ribbon under the name.
  const Shape ribbon = Grow(Polygon({{120, 150}, {350, 150}, {340, 184}, {130, 184}}), 2);
  DropShadow(cv, ribbon, {0, 3}, 3, 0.35f);
  cv.Fill(Grow(ribbon, 2), kInkDark);
  cv.Fill(ribbon, Linear({0, 150}, Hex(0x5DD3FF), {0, 184}, Hex(0x2F7BE0)));
  // The bytes C2 B7 are the UTF-8 form of the middle dot. A hex escape swallows every hex digit
  // after it, so the space behind each dot also keeps a following letter such as A to F from
  // joining the escape.
  DrawText(cv, ctx.fonts, "ROLL  \xC2\xB7  RACE  \xC2\xB7  WIN", FontFace::Bold, 17, {235, 167.5f},
           Hex(0xFFFFFF), 1.6f, Hex(0x1B3E8A));
  return cv.ToSprite();
}

// Paints a vertical gradient, a wide glow and 46 faint shapes placed by a small generator. The
// same seed gives the same scatter, so a background redrawn after the cache is cleared looks
// unchanged.
SpriteImage Background(uint32_t top, uint32_t bottom, uint32_t glow, int seed) {
  Canvas cv(540, 960, 0.5f);
  cv.Fill(RoundRect(0, 0, 540, 960, 0), Linear({0, 0}, Hex(top), {0, 960}, Hex(bottom)));
  // Takes the three channels of the glow colour and gives them their own alpha of 0.35.
  cv.Fill(Circle({270, 300}, 420), Color{Hex(glow).r, Hex(glow).g, Hex(glow).b, 0.35f}, 300);
  // Faint scattered dice pips and stars.
  uint32_t state = 2463534242u + static_cast<uint32_t>(seed) * 7919u;
  // A xorshift step on 32 bits, scaled to 0 up to 0.9999. A zero state would stay zero for ever;
  // the start values for seeds 1 to 3 are not zero.
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state % 10000) / 10000.0f;
  };
  for (int i = 0; i < 46; ++i) {
    // Braces guarantee that x is drawn before y; function call parentheses would not. Each call
    // advances the shared state, so adding, removing or reordering one moves the shapes that
    // follow.
    const Vec2 p{next() * 540, next() * 960};
    const float r = 6 + next() * 16;
    const float alpha = 0.04f + next() * 0.05f;
    // The shapes take turns, which gives 16 stars, 15 squares and 15 dots. Stars and squares use a
    // fifth random number for their angle, dots do not.
    if (i % 3 == 0) {
      cv.Fill(Grow(Star(p, r, r * 0.45f, 5, next() * 70), 1.5f), Color{1, 1, 1, alpha});
    } else if (i % 3 == 1) {
      cv.Fill(RotateShape(Outline(RoundRect(p.x - r, p.y - r, 2 * r, 2 * r, r * 0.3f), 2.5f), p,
                          next() * 90),
              Color{1, 1, 1, alpha});
    } else {
      cv.Fill(Circle(p, r * 0.5f), Color{1, 1, 1, alpha});
    }
  }
  return cv.ToSprite();
}

SpriteImage Rays(ArtContext&) {
  Canvas cv(320, 320);
  const Vec2 c{160, 160};
  // Sixteen steps of 22.5 degrees make a full turn. Each ray is 10 degrees wide, leaving gaps of
  // 12.5.
  for (int i = 0; i < 16; ++i) {
    const float a0 = 22.5f * i - 5;
    const float a1 = 22.5f * i + 5;
    std::vector<Vec2> ray{c, c + Rotate({0, -160}, a0), c + Rotate({0, -160}, a1)};
    // The colour fades to zero alpha at radius 160, the edge of the canvas, so the rays have no
    // visible ends.
    cv.Fill(Polygon(std::move(ray)),
            Radial(c, 160, Color{1, 0.95f, 0.7f, 0.55f}, Color{1, 1, 1, 0}));
  }
  cv.Fill(Circle(c, 70), Color{1, 0.95f, 0.7f, 0.35f}, 60);
  return cv.ToSprite();
}

SpriteImage Glow(ArtContext&) {
  Canvas cv(128, 128);
  // Only the alpha varies and the colour stays white, so a multiplying tint colours the soft edge
  // evenly.
  cv.Fill(Circle({64, 64}, 40), Color{1, 1, 1, 0.9f}, 48);
  return cv.ToSprite();
}

// The ring a capture throws out; white, tinted where it is shown.
SpriteImage CaptureRing(ArtContext&) {
  Canvas cv(128, 128);
  cv.Fill(Ring({64, 64}, 52, 9), Color{1, 1, 1, 1}, 4);
  // Same radius as the ring above but wider and fainter, which gives the bright line a soft halo.
  cv.Fill(Ring({64, 64}, 52, 22), Color{1, 1, 1, 0.35f}, 10);
  return cv.ToSprite();
}

// White icons on a 40-unit square, tinted by their Image colour.
using IconDraw = void (*)(Canvas&);
// Gives the icons one shared canvas size. No borders are set, so an icon counts as unsliced and
// scales as a whole.
SpriteImage Icon(IconDraw draw) {
  Canvas cv(40, 40);
  draw(cv);
  return cv.ToSprite();
}

const Color kWhite{1, 1, 1, 1};

void IconSettings(Canvas& cv) {
  const Vec2 c{20, 20};
  Shape gear = Union(Circle(c, 12.5f), Circle(c, 1));
  // One tooth at the top is turned in steps of 45 degrees. It reaches down to y 10.5, past the
  // disc's edge at 7.5, so the teeth merge with the disc.
  for (int i = 0; i < 8; ++i) {
    gear = Union(gear, RotateShape(RoundRect(17, 2.5f, 6, 8, 1.6f), c, 45.0f * i));
  }
  // The hole is cut from the shape before painting, so the middle stays transparent.
  cv.Fill(Subtract(gear, Circle(c, 5.5f)), kWhite);
}
void IconChat(Canvas& cv) {
  Shape b = Union(RoundRect(3, 5, 34, 24, 9), Grow(Polygon({{9, 27}, {18, 27}, {8, 36}}), 1));
  // The dots are holes, because one tint colours the whole icon and a second colour could not be
  // kept apart.
  for (float x : {12.0f, 20.0f, 28.0f}) b = Subtract(b, Circle({x, 17}, 2.6f));
  cv.Fill(b, kWhite);
}
void IconBack(Canvas& cv) {
  cv.Fill(Union(Capsule({9, 20}, {32, 20}, 3.2f),
                Union(Capsule({9, 20}, {19, 10}, 3.2f), Capsule({9, 20}, {19, 30}, 3.2f))),
          kWhite);
}
// Both sound icons draw this body, so it stays in place when one replaces the other.
void Speaker(Canvas& cv) {
  cv.Fill(Grow(Polygon({{5, 15}, {12, 15}, {21, 7}, {21, 33}, {12, 25}, {5, 25}}), 1.2f), kWhite);
}
void IconSoundOn(Canvas& cv) {
  Speaker(cv);
  // Arc angles are in degrees with 0 to the right, so -50 to 50 opens away from the speaker.
  cv.Fill(Arc({21, 20}, 7, 3, -50, 50), kWhite);
  cv.Fill(Arc({21, 20}, 13, 3, -50, 50), kWhite);
}
void IconSoundOff(Canvas& cv) {
  Speaker(cv);
  cv.Fill(Union(Capsule({26, 14}, {35, 26}, 2.4f), Capsule({35, 14}, {26, 26}, 2.4f)), kWhite);
}
void IconShare(Canvas& cv) {
  cv.Fill(Union(Capsule({11, 20}, {29, 10}, 2), Capsule({11, 20}, {29, 30}, 2)), kWhite);
  for (Vec2 p : {Vec2{11, 20}, Vec2{29, 10}, Vec2{29, 30}}) cv.Fill(Circle(p, 5.5f), kWhite);
}
void IconFriends(Canvas& cv) {
  // The rear figure is painted first and at 0.75 alpha, so the front one overlaps it and stands
  // out even in a single tint.
  cv.Fill(Circle({27, 13}, 5.5f), Color{1, 1, 1, 0.75f});
  // Cutting the ellipse off at y 33 turns it into shoulders with a flat lower edge.
  cv.Fill(Intersect(Ellipse({27, 31}, 10, 9), RoundRect(0, 0, 40, 33, 0)), Color{1, 1, 1, 0.75f});
  cv.Fill(Circle({15, 14}, 6.5f), kWhite);
  cv.Fill(Intersect(Ellipse({15, 34}, 12, 11), RoundRect(0, 0, 40, 35, 0)), kWhite);
}
void IconTrophy(Canvas& cv) {
  // The handles are half rings facing outward: 90 to 270 degrees is the left half, -90 to 90 the
  // right.
  cv.Fill(Union(Arc({9, 15}, 5, 2.6f, 90, 270), Arc({31, 15}, 5, 2.6f, -90, 90)), kWhite);
  // The clipped circle gives the rounded bowl, and the bar of 6 units on top gives it a straight
  // rim.
  cv.Fill(
      Union(Intersect(Circle({20, 10}, 12), RoundRect(8, 5, 24, 20, 0)), RoundRect(8, 5, 24, 6, 1)),
      kWhite);
  cv.Fill(RoundRect(17.5f, 21, 5, 8, 1), kWhite);
  cv.Fill(RoundRect(11, 29, 18, 6, 2), kWhite);
}
void IconShop(Canvas& cv) {
  cv.Fill(Subtract(RoundRect(6, 13, 28, 23, 4), Circle({20, 13}, 1)), kWhite);
  // As angles grow clockwise on a canvas with y down, 180 to 360 is the upper half: the bag's
  // handle.
  cv.Fill(Arc({20, 13}, 7, 3, 180, 360), kWhite);
}
void IconGift(Canvas& cv) {
  cv.Fill(RoundRect(6, 17, 28, 19, 3), kWhite);
  cv.Fill(RoundRect(4, 11, 32, 7, 2), kWhite);
  // The ribbon is a pair of gaps cut into paint already there, so both cuts have to follow the box
  // and the lid.
  cv.Erase(RoundRect(18.2f, 11, 3.6f, 25, 0));
  cv.Erase(RoundRect(4, 17.5f, 32, 1.2f, 0));
  cv.Fill(Union(Ellipse({15, 8}, 5, 3), Ellipse({25, 8}, 5, 3)), kWhite);
}
void IconInfo(Canvas& cv) {
  Shape s = Circle({20, 20}, 16);
  s = Subtract(s, Circle({20, 12}, 2.5f));
  s = Subtract(s, RoundRect(17.8f, 17, 4.4f, 13, 2));
  cv.Fill(s, kWhite);
}
void IconExit(Canvas& cv) {
  cv.Fill(Outline(RoundRect(6, 6, 16, 28, 3), 3), kWhite);
  // Opens the door frame on its right side. The arrow comes afterwards, since its shaft crosses
  // this gap and would be cut as well.
  cv.Erase(RoundRect(20, 14, 6, 12, 0));
  cv.Fill(Capsule({16, 20}, {33, 20}, 2.4f), kWhite);
  cv.Fill(Grow(Polygon({{36, 20}, {29, 13}, {29, 27}}), 0.8f), kWhite);
}
void IconPlus(Canvas& cv) {
  cv.Fill(Union(Capsule({20, 8}, {20, 32}, 3.5f), Capsule({8, 20}, {32, 20}, 3.5f)), kWhite);
}
void IconCheck(Canvas& cv) {
  cv.Fill(Union(Capsule({8, 21}, {16, 29}, 3.5f), Capsule({16, 29}, {32, 11}, 3.5f)), kWhite);
}
void IconClose(Canvas& cv) {
  cv.Fill(Union(Capsule({10, 10}, {30, 30}, 3.5f), Capsule({30, 10}, {10, 30}, 3.5f)), kWhite);
}
void IconStar(Canvas& cv) { cv.Fill(Grow(Star({20, 21}, 17, 7.5f, 5), 1.2f), kWhite); }
void IconUser(Canvas& cv) {
  cv.Fill(Circle({20, 13}, 7.5f), kWhite);
  cv.Fill(Intersect(Ellipse({20, 37}, 15, 14), RoundRect(0, 0, 40, 37, 0)), kWhite);
}

void IconEdit(Canvas& cv) {
  // The pencil is laid out upright, where the coordinates are simple, and then turned by 45
  // degrees.
  const Shape pencil = RotateShape(
      Union(RoundRect(17, 4, 8, 24, 2), Polygon({{17, 29}, {25, 29}, {21, 37}})), {21, 20}, 45);
  cv.Fill(pencil, kWhite);
  // This cut uses the same pivot and angle as the pencil, so it runs straight across it. Change
  // both together.
  cv.Erase(RotateShape(RoundRect(16, 9.5f, 10, 1.8f, 0), {21, 20}, 45));
}
void IconVideo(Canvas& cv) {
  cv.Fill(Subtract(RoundRect(3, 8, 34, 24, 6), Grow(Polygon({{16, 13}, {27, 20}, {16, 27}}), 1)),
          kWhite);
}
void IconWheel(Canvas& cv) {
  const Vec2 c{20, 21};
  Shape s = Ring(c, 14, 3.5f);
  // Each capsule is a full diameter, so four turns of 45 degrees give eight spokes.
  for (int i = 0; i < 4; ++i) {
    s = Union(s, Capsule(c + Rotate({0, -13}, 45.0f * i), c + Rotate({0, 13}, 45.0f * i), 1.4f));
  }
  cv.Fill(Union(s, Circle(c, 4)), kWhite);
  cv.Fill(Grow(Polygon({{16, 2}, {24, 2}, {20, 9}}), 1), kWhite);
}
void IconCopy(Canvas& cv) {
  cv.Fill(Outline(RoundRect(6, 5, 19, 23, 3.5f), 3), Color{1, 1, 1, 0.75f});
  // The solid front sheet is painted last and hides the part of the rear outline that lies beneath
  // it.
  cv.Fill(RoundRect(14, 12, 21, 25, 4), kWhite);
}
void IconAddFriend(Canvas& cv) {
  cv.Fill(Circle({16, 13}, 7), kWhite);
  cv.Fill(Intersect(Ellipse({16, 36}, 14, 13), RoundRect(0, 0, 40, 36, 0)), kWhite);
  cv.Fill(Union(Capsule({32, 8}, {32, 20}, 2.4f), Capsule({26, 14}, {38, 14}, 2.4f)), kWhite);
}

SpriteImage Spinner(ArtContext&) {
  // A ring whose tail fades out behind its bright head; turn it to show waiting.
  Canvas cv(64, 64);
  const Vec2 c{32, 32};
  // This paint is a function that computes a colour for each point, which lets the alpha follow
  // the angle around the ring.
  const Paint fade = [c](Vec2 p) {
    const float a = std::atan2(p.y - c.y, p.x - c.x) * 180.0f / std::numbers::pi_v<float>;
    // Adding 90 moves zero from the right to the top, and adding 360 keeps the value positive for
    // fmod. A point on the left has a = 180, so 630 wraps to 270 and k is 0.75.
    const float k = std::fmod(a + 90.0f + 360.0f, 360.0f) / 360.0f;  // 0 at the top, clockwise
    return Color{1, 1, 1, k * k};
  };
  // Measured from the top, the arc runs from 2 to 352 degrees. It skips the place where k jumps
  // from 1 back to 0, so faint tail and bright head never touch.
  cv.Fill(Arc(c, 24, 7, -88, 262), fade);
  // The dot rounds off the bright end, so its 352 degrees has to match the arc's end of 262 + 90.
  cv.Fill(Circle(c + Rotate({0, -24}, 352), 3.6f), Color{1, 1, 1, 1});
  return cv.ToSprite();
}

SpriteImage VsBadge(ArtContext& ctx) {
  Canvas cv(96, 96);
  const Vec2 c{48, 48};
  const Shape burst = Grow(Star(c, 44, 33, 12, 7), 2);
  DropShadow(cv, burst, {0, 3}, 4, 0.4f);
  cv.Fill(Grow(burst, 2), kInkDark);
  // The gradient's centre is moved up and to the left, so the burst looks lit from there.
  cv.Fill(burst, Radial(c - Vec2{8, 10}, 50, Hex(0xFFE36B), Hex(0xFF7A1F)));
  cv.Fill(Circle(c, 27), Color{1, 1, 1, 0.25f}, 6);
  DrawTitleText(cv, ctx.fonts, "VS", 34, c + Vec2{0, 1}, Hex(0xFFFFFF), Hex(0xFFD9E6), 3.0f,
                kInkDark);
  return cv.ToSprite();
}

SpriteImage DefaultAvatar(ArtContext& ctx) {
  // A player without a picture yet, or a seat still being searched for.
  Canvas cv(96, 96);
  const Vec2 c{48, 48};
  cv.Fill(Circle(c, 47), Radial({36, 30}, 70, Hex(0xC9D0E4), Hex(0x7D88A8)));
  // The shoulder ellipse reaches y 113, beyond the 96-unit canvas, so it is clipped to the
  // background disc to keep the avatar round.
  const Shape person =
      Union(Circle({48, 38}, 15), Intersect(Ellipse({48, 86}, 29, 27), Circle(c, 47)));
  cv.Fill(person, Color{1, 1, 1, 0.85f});
  // The mark shares the head's centre and uses the background's darker colour, so it looks like a
  // cut-out in the head.
  DrawText(cv, ctx.fonts, "?", FontFace::Bold, 22, {48, 38}, Hex(0x7D88A8));
  return cv.ToSprite();
}

// kind picks colour and shape together. It must not be negative, because % keeps the sign in C++
// and -1 % 4 would index before the array.
SpriteImage Confetti(int kind) {
  Canvas cv(16, 16);
  const uint32_t colours[4] = {0xFF5E7E, 0xFFC93C, 0x4CC9F0, 0x7BD389};
  const Color col = Hex(colours[kind % 4]);
  const Vec2 c{8, 8};
  switch (kind % 4) {
    case 0:
      cv.Fill(RotateShape(RoundRect(3, 5.5f, 10, 5, 1.2f), c, 25), col);
      break;
    case 1:
      cv.Fill(Grow(Star(c, 6.5f, 2.8f, 5), 0.5f), col);
      break;
    case 2:
      cv.Fill(Circle(c, 4.5f), col);
      break;
    default:
      cv.Fill(Arc(c + Vec2{0, 3}, 5, 2.4f, 200, 340), col);
      break;
  }
  cv.FillAtop(RoundRect(0, 0, 16, 7, 0), Solid({1, 1, 1, 0.3f}), 1);
  return cv.ToSprite();
}

}  // namespace

// Only pairs names with generators; nothing is drawn until the library first looks a name up.
// Names have to be unique across all art groups, since the library asserts on a duplicate and
// otherwise keeps the first.
void RegisterUiArt(SpriteRegistry& out) {
  struct ButtonColour {
    const char* name;
    uint32_t top, bottom;
  };
  const ButtonColour buttons[] = {
      {"button", 0x6BE08A, 0x1FA24E},      {"button_green", 0x6BE08A, 0x1FA24E},
      {"button_blue", 0x6FCBFF, 0x2A7BE4}, {"button_orange", 0xFFC25A, 0xF2701E},
      {"button_red", 0xFF8591, 0xD8283E},  {"button_purple", 0xC59BFF, 0x7A46E0},
      {"button_grey", 0xD7DBE6, 0x8F97AD}};
  for (const ButtonColour& b : buttons) {
    // The colours are copied into the lambda because the buttons array is local and gone by the
    // time the generator runs.
    const uint32_t top = b.top;
    const uint32_t bottom = b.bottom;
    out.emplace_back(b.name, [top, bottom](ArtContext&) { return Button(top, bottom); });
  }
  out.emplace_back("window", Window);
  out.emplace_back("dialog", Dialog);
  out.emplace_back("window_title", WindowTitle);
  out.emplace_back("panel_dark", DarkPanel);
  out.emplace_back("avatar_panel", AvatarPanel);
  // Functions that take something other than an ArtContext are wrapped in a lambda that fixes
  // their argument; the others are registered directly.
  out.emplace_back("toggle_on", [](ArtContext&) { return Toggle(true); });
  out.emplace_back("toggle_off", [](ArtContext&) { return Toggle(false); });
  out.emplace_back("input_field", InputField);
  out.emplace_back("list_row", ListRow);
  out.emplace_back("tab", Tab);
  out.emplace_back("slider_bar", [](ArtContext&) { return SliderBar(false); });
  out.emplace_back("slider_fill", [](ArtContext&) { return SliderBar(true); });
  out.emplace_back("slider_handle", SliderHandle);
  out.emplace_back("close_button", CloseButton);
  out.emplace_back("coin", Coin);
  out.emplace_back("coin_stack", CoinStack);
  out.emplace_back("cash", Cash);
  out.emplace_back("chat_bubble", [](ArtContext&) { return ChatBubble(false); });
  out.emplace_back("chat_bubble_right", [](ArtContext&) { return ChatBubble(true); });
  out.emplace_back("fortune_wheel", Wheel);
  out.emplace_back("fortune_wheel_pointer", WheelPointer);
  out.emplace_back("logo", Logo);
  out.emplace_back("rays", Rays);
  out.emplace_back("glow", Glow);
  out.emplace_back("capture_ring", CaptureRing);
  out.emplace_back("spinner", Spinner);
  out.emplace_back("vs_badge", VsBadge);
  out.emplace_back("avatar_default", DefaultAvatar);
  // k is captured by value, so each of confetti0 to confetti3 keeps its own number after the loop
  // has ended.
  for (int k = 0; k < 4; ++k) {
    out.emplace_back("confetti" + std::to_string(k), [k](ArtContext&) { return Confetti(k); });
  }
  // The three backgrounds use different seeds, so their scattered shapes differ as well as their
  // colours.
  out.emplace_back("menu_background",
                   [](ArtContext&) { return Background(0x7B5CFF, 0x2B1B78, 0xB89CFF, 1); });
  out.emplace_back("table_background",
                   [](ArtContext&) { return Background(0x2F8FE0, 0x123E86, 0x7FD4FF, 2); });
  out.emplace_back("splash_background",
                   [](ArtContext&) { return Background(0xFF9A4D, 0xB8246B, 0xFFD27A, 3); });
  const std::pair<const char*, IconDraw> icons[] = {
      {"icon_settings", IconSettings},  {"icon_chat", IconChat},
      {"icon_back", IconBack},          {"icon_sound_on", IconSoundOn},
      {"icon_sound_off", IconSoundOff}, {"icon_share", IconShare},
      {"icon_friends", IconFriends},    {"icon_trophy", IconTrophy},
      {"icon_shop", IconShop},          {"icon_gift", IconGift},
      {"icon_info", IconInfo},          {"icon_exit", IconExit},
      {"icon_plus", IconPlus},          {"icon_check", IconCheck},
      {"icon_close", IconClose},        {"icon_star", IconStar},
      {"icon_user", IconUser},          {"icon_edit", IconEdit},
      {"icon_video", IconVideo},        {"icon_wheel", IconWheel},
      {"icon_copy", IconCopy},          {"icon_add_friend", IconAddFriend}};
  for (const auto& [name, draw] : icons) {
    // A copy of the function pointer, which stays valid after the local icons array is gone.
    const IconDraw d = draw;
    out.emplace_back(name, [d](ArtContext&) { return Icon(d); });
  }
}

}  // namespace vn::art
