// Pawns (single and paired, per colour and a white tintable one), the highlight ring, the
// home lock, the crown, place badges, turn-timer rings and small table markers.

#include <optional>
#include <string>

#include "platform/render/art/ArtGenerators.h"
#include "platform/render/art/ArtHelpers.h"
#include "platform/render/art/Palette.h"

namespace vn::art {
namespace {

// Canvas units. The drawing code below uses fixed offsets with the pin's axis at x 17, so changing
// these two alone would crop or misplace the pawn.
constexpr float kPawnW = 34;
constexpr float kPawnH = 46;

// Joins a round head to a triangle pointing down at (17, 39). At y 19.5, where the triangle
// starts, the circle is about 21.2 wide and the triangle 22, so the sides run on almost without a
// step.
Shape PinShape(Vec2 o) {
  const Shape head = Circle(o + Vec2{17, 15}, 11.5f);
  const Shape body = Polygon({o + Vec2{6.0f, 19.5f}, o + Vec2{28.0f, 19.5f}, o + Vec2{17, 39.0f}});
  return Grow(Grow(Union(head, body), -1.6f), 1.6f);
}

// One pawn: a rounded pin with a white cap. `tintable` draws it in greys so that the
// renderer's colour multiply gives the seat colour.
void DrawPawn(Canvas& cv, Vec2 o, Color c, bool tintable, std::optional<PawnColor> mark = {}) {
  // With tintable set, c has no effect: the body and the cap both take fixed greys.
  const Color body = tintable ? Hex(0xD9D9D9) : c;
  // The ground shadow goes first so that the tip of the pin stands on it.
  cv.Fill(Ellipse(o + Vec2{17, 40.5f}, 9.5f, 3.4f), Color{0, 0, 0, 0.38f}, 2.5f);
  const Shape pin = PinShape(o);
  // A white halo keeps a pawn readable on its own colour; then a deep outline.
  cv.Fill(Grow(pin, 3.0f), Color{1, 1, 1, 0.95f});
  // Halo, outline and pin are the same shape grown by 3, 1.5 and 0, largest first, so 1.5 units of
  // white and 1.5 of dark stay visible. The halo reaches 14.5 from the head's centre, from x 2.5
  // to 31.5 on a canvas 34 wide, which leaves little room to widen it.
  cv.Fill(Grow(pin, 1.5f), Deeper(body, tintable ? 0.55f : 0.6f));
  cv.Fill(pin, Radial(o + Vec2{12, 9}, 34, Lighter(body, 0.3f), Deeper(body, 0.4f)));
  // Rim light on the right side, shade at the tip.
  cv.FillAtop(Polygon({o + Vec2{6, 28}, o + Vec2{28, 28}, o + Vec2{17, 42}}),
              Solid({0, 0, 0, 0.12f}), 4.0f);
  // The same centre as the head in PinShape; the cap, its dot or mark and the small glint all hang
  // on it.
  const Vec2 cap = o + Vec2{17, 15};
  const Color capTop = Hex(0xFFFFFF);
  const Color capBottom = tintable ? Hex(0xEDEDED) : Lighter(c, 0.72f);
  cv.Fill(Circle(cap + Vec2{0, 0.8f}, 7.4f), Color{0, 0, 0, 0.25f}, 1.5f);
  cv.Fill(Circle(cap, 7.0f), Linear(cap - Vec2{0, 7}, capTop, cap + Vec2{0, 7}, capBottom));
  if (mark) {
    // The seat's shape in the cap, dark on white, readable without the colour.
    cv.Fill(MarkShape(*mark, cap, 5.0f), Deeper(body, 0.55f));
  } else {
    cv.Fill(Circle(cap, 3.4f), Radial(cap - Vec2{1, 1}, 5, Lighter(body, 0.2f), Deeper(body, 0.3f)));
  }
  cv.Fill(RotateShape(Ellipse(o + Vec2{10.2f, 8.2f}, 3.4f, 1.9f), o + Vec2{10.2f, 8.2f}, -40),
          Color{1, 1, 1, 0.75f}, 1.2f);
  cv.Fill(Circle(cap + Vec2{-1.3f, -1.3f}, 1.0f), Color{1, 1, 1, 0.85f});
}

// ppu sets only the resolution: at the default of 2 the picture is 68 by 92 pixels.
SpriteImage Pawn(Color c, bool tintable, float ppu = 2.0f, std::optional<PawnColor> mark = {}) {
  Canvas cv(kPawnW, kPawnH, ppu);
  DrawPawn(cv, {0, 0}, c, tintable, mark);
  return cv.ToSprite();
}

// The canvas is 12 units wider to hold the second pawn, which stands 12 to the right and 2 lower.
// It is drawn last and so covers part of the first, whose seat colour is slightly darkened to set
// the two apart.
SpriteImage PawnPair(Color c, bool tintable, std::optional<PawnColor> mark = {}) {
  Canvas cv(kPawnW + 12, kPawnH);
  DrawPawn(cv, {0, -1}, Darker(c, 0.06f), tintable, mark);
  DrawPawn(cv, {12, 1}, c, tintable, mark);
  return cv.ToSprite();
}

SpriteImage Highlight(ArtContext&) {
  Canvas cv(48, 48);
  const Vec2 c{24, 24};
  // The wide blurred ring is the glow and lies under the sharp ring drawn after it.
  cv.Fill(Ring(c, 18.5f, 9.0f), Color{1.0f, 0.95f, 0.55f, 0.45f}, 5.0f);
  cv.Fill(Circle(c, 17), Color{1, 1, 1, 0.18f});
  cv.Fill(Ring(c, 18.0f, 3.2f), Linear({0, 6}, Hex(0xFFFFFF), {0, 42}, Hex(0xFFD23F)));
  for (int i = 0; i < 4; ++i) {
    // Puts the four sparkles on the ring's diagonals, at 45, 135, 225 and 315 degrees, each about
    // 12.7 units from the centre along both axes.
    const Vec2 p = c + Rotate({0, -18}, 45.0f + 90.0f * i);
    cv.Fill(Grow(Star(p, 3.6f, 1.2f, 4), 0.3f), Hex(0xFFFFFF));
  }
  return cv.ToSprite();
}

SpriteImage HomeLock(ArtContext&) {
  Canvas cv(30, 34);
  // The arc is the upper half circle, since y points down. Its ends lie at 15 - 7.2 = 7.8 and 15 +
  // 7.2 = 22.2, where the two legs begin, and their radius of 1.8 is half the arc's width.
  // Changing the radius or width means changing the legs too.
  const Shape shackle =
      Union(Arc({15, 13}, 7.2f, 3.6f, 180, 360),
            Union(Capsule({7.8f, 13}, {7.8f, 17}, 1.8f), Capsule({22.2f, 13}, {22.2f, 17}, 1.8f)));
  cv.Fill(Grow(shackle, 1.2f), Hex(0x3B3F52));
  cv.Fill(shackle, Linear({8, 5}, Hex(0xF4F6FA), {22, 17}, Hex(0x9098AE)));
  // The body starts at y 14 while the shackle's legs reach 17, so drawing it later hides their
  // ends.
  const Shape body = RoundRect(4, 14, 22, 17, 4.5f);
  DropShadow(cv, body, {0, 1.2f}, 2.0f, 0.35f);
  cv.Fill(Grow(body, 1.2f), Hex(0x7A4A06));
  cv.Fill(body, Linear({0, 14}, Hex(0xFFE07A), {0, 31}, Hex(0xE2940E)));
  cv.Fill(RoundRect(6, 15.5f, 18, 4, 2), Color{1, 1, 1, 0.35f});
  cv.Fill(Union(Circle({15, 21.5f}, 2.6f),
                Polygon({{13.6f, 22}, {16.4f, 22}, {17.2f, 27.5f}, {12.8f, 27.5f}})),
          Hex(0x5A3304));
  return cv.ToSprite();
}

SpriteImage Crown(ArtContext&) {
  Canvas cv(46, 36);
  const Shape crown =
      Grow(Polygon({{6, 28}, {4, 10}, {14, 18}, {23, 6}, {32, 18}, {42, 10}, {40, 28}}), 1.0f);
  DropShadow(cv, crown, {0, 1.5f}, 2.5f, 0.35f);
  cv.Fill(Grow(crown, 1.3f), Hex(0x8A5A00));
  cv.Fill(crown, Linear({0, 6}, Hex(0xFFF0A0), {0, 30}, Hex(0xF0A810)));
  // Covers the lower edge of the crown, so it has to be drawn after it.
  const Shape band = RoundRect(5, 25, 36, 6, 2.5f);
  cv.Fill(Grow(band, 1.3f), Hex(0x8A5A00));
  cv.Fill(band, Linear({0, 25}, Hex(0xFFD84A), {0, 31}, Hex(0xD88A06)));
  // One ball for each of the crown's three points, 1 unit above it; if a point of the polygon
  // moves, its ball must move too.
  for (Vec2 p : {Vec2{4, 9}, Vec2{23, 5}, Vec2{42, 9}}) {
    cv.Fill(Circle(p, 3.0f), Hex(0x8A5A00));
    cv.Fill(Circle(p, 2.2f), Radial(p - Vec2{0.8f, 0.8f}, 3, Hex(0xFFFBE0), Hex(0xF6C02A)));
  }
  const Color gems[3] = {Hex(0xE8344A), Hex(0x2F9BFF), Hex(0xE8344A)};
  for (int i = 0; i < 3; ++i) {
    // The gems sit at x 13, 23 and 33, on the band's middle line at y 28.
    const Vec2 p{13.0f + 10.0f * i, 28};
    cv.Fill(Grow(Polygon({p + Vec2{0, -2.2f}, p + Vec2{2.2f, 0}, p + Vec2{0, 2.2f},
                          p + Vec2{-2.2f, 0}}),
                 0.3f),
            gems[i]);
    cv.Fill(Circle(p + Vec2{-0.6f, -0.7f}, 0.7f), Color{1, 1, 1, 0.8f});
  }
  cv.FillAtop(Polygon({{4, 10}, {14, 18}, {23, 6}, {26, 10}, {14, 22}, {4, 14}}),
              Solid({1, 1, 1, 0.25f}), 2.0f);
  return cv.ToSprite();
}

// place must be 1 to 4, because place - 1 indexes both colour tables; RegisterPieceArt passes just
// these values.
SpriteImage PlaceBadge(ArtContext& ctx, int place) {
  Canvas cv(40, 48);
  // Each row holds the light tone, then the dark one.
  const Color metal[4][2] = {{Hex(0xFFF0A0), Hex(0xE9A30C)},
                             {Hex(0xFFFFFF), Hex(0xA3AEC2)},
                             {Hex(0xF8C89A), Hex(0xB8672E)},
                             {Hex(0xBFE6FF), Hex(0x4A86C8)}};
  const Color ribbon[4] = {Hex(0xE8344A), Hex(0x2F7BFF), Hex(0x2BAA5A), Hex(0x8A5CD8)};
  const Color r = ribbon[place - 1];
  // The ribbon tails come before the disc, which hides their upper ends.
  cv.Fill(Polygon({{11, 26}, {18, 28}, {14, 46}, {10.5f, 42}, {6, 44}}), Darker(r, 0.1f));
  cv.Fill(Polygon({{29, 26}, {22, 28}, {26, 46}, {29.5f, 42}, {34, 44}}), r);
  const Vec2 c{20, 19};
  DropShadow(cv, Circle(c, 16), {0, 1.5f}, 2.5f, 0.35f);
  cv.Fill(Circle(c, 16.5f), Darker(metal[place - 1][1], 0.35f));
  cv.Fill(Circle(c, 15.3f),
          Linear(c - Vec2{0, 15}, metal[place - 1][0], c + Vec2{0, 15}, metal[place - 1][1]));
  // The inner disc swaps the two tones, dark at the top and light below, so that it looks sunk
  // into the rim.
  cv.Fill(Circle(c, 11.5f),
          Linear(c - Vec2{0, 11}, metal[place - 1][1], c + Vec2{0, 11}, metal[place - 1][0]));
  cv.Fill(Ring(c, 11.5f, 0.9f), Color{1, 1, 1, 0.55f});
  DrawText(cv, ctx.fonts, std::to_string(place), FontFace::Bold, 17, c + Vec2{0, 0.5f},
           Hex(0xFFFFFF), 1.4f, Darker(metal[place - 1][1], 0.45f));
  cv.FillAtop(Ellipse(c + Vec2{-5, -9}, 8, 4), Solid({1, 1, 1, 0.3f}), 2.0f);
  return cv.ToSprite();
}

// Both rings share radius 44, so they line up when stacked. The back is 1.5 wider and shows as a
// dark edge of 0.75 on either side of the front, which is white so that it can be tinted.
SpriteImage TimerRing(bool back) {
  Canvas cv(96, 96);
  const Vec2 c{48, 48};
  if (back) {
    cv.Fill(Ring(c, 44, 7.5f), Color{0, 0, 0, 0.35f});
  } else {
    cv.Fill(Ring(c, 44, 6.0f), Hex(0xFFFFFF));
  }
  return cv.ToSprite();
}

// The turn spotlight behind an avatar: a soft golden glow with a bright ring, white (tinted
// by the table) so one picture serves every seat.
SpriteImage TurnSpotlight(ArtContext&) {
  Canvas cv(120, 120);
  const Vec2 c{60, 60};
  cv.Fill(Circle(c, 57), Radial(c, 57, Color{1, 0.92f, 0.55f, 0.0f}, Color{1, 0.85f, 0.3f, 0.0f}));
  cv.Fill(Ring(c, 52, 14), Color{1, 0.86f, 0.32f, 0.55f}, 7.0f);
  // The sharp ring goes over the blurred one, which remains visible as a glow around it.
  cv.Fill(Ring(c, 50, 4.5f), Linear({0, 10}, Hex(0xFFF6C8), {0, 110}, Hex(0xFFC21F)), 0.8f);
  return cv.ToSprite();
}

// The glow behind the dice of the seat that may roll: a soft golden rounded square.
SpriteImage DiceGlow(ArtContext&) {
  Canvas cv(100, 100);
  // The wide soft square spreads the glow, and the smaller, denser one on top gives it a bright
  // core.
  cv.Fill(RoundRect(8, 8, 84, 84, 26), Color{1, 0.8f, 0.18f, 0.55f}, 8.0f);
  cv.Fill(RoundRect(12, 12, 76, 76, 22), Color{1, 0.86f, 0.3f, 0.9f}, 2.5f);
  return cv.ToSprite();
}

SpriteImage ChanceMarker(ArtContext&) {
  Canvas cv(12, 12);
  cv.Fill(Circle({6, 6.4f}, 5.2f), Color{0, 0, 0, 0.3f}, 1.2f);
  // Nearly white so that a tint shows clearly, as RenderTablePreview does with red for missed
  // turns.
  cv.Fill(Circle({6, 6}, 4.8f), Linear({0, 1}, Hex(0xFFFFFF), {0, 11}, Hex(0xDADFE8)));
  return cv.ToSprite();
}

SpriteImage LeftRoom(ArtContext&) {
  Canvas cv(40, 40);
  const Vec2 c{20, 20};
  cv.Fill(Circle(c, 18.5f), Color{0.08f, 0.09f, 0.15f, 0.78f});
  cv.Fill(Ring(c, 18, 1.4f), Color{1, 1, 1, 0.6f});
  // A door with an arrow stepping out of it.
  cv.Fill(Outline(RoundRect(10, 10, 13, 20, 2), 2.4f), Hex(0xFFFFFF));
  // The arrow starts at x 17 inside the door and crosses its right side at 23, so it must be drawn
  // after the door.
  cv.Fill(Capsule({17, 20}, {29, 20}, 1.6f), Hex(0xFF6B6B));
  cv.Fill(Grow(Polygon({{31.5f, 20}, {26, 15}, {26, 25}}), 0.8f), Hex(0xFF6B6B));
  return cv.ToSprite();
}

SpriteImage AvatarFrame(ArtContext&) {
  Canvas cv(96, 96);
  const Vec2 c{48, 48};
  // Only rings are drawn, so the middle stays transparent and the avatar beneath shows through.
  cv.Fill(Ring(c, 40.5f, 6.5f), Color{0, 0, 0, 0.35f}, 2.5f);
  cv.Fill(Ring(c, 40, 5.0f), Linear({0, 6}, Hex(0xFFFFFF), {0, 90}, Hex(0xC9D3E6)));
  cv.Fill(Ring(c, 37.6f, 0.8f), Color{0, 0, 0, 0.2f});
  return cv.ToSprite();
}

}  // namespace

// Gives other code an unmarked pawn in any colour and resolution, without a registry entry.
SpriteImage DrawPawnSprite(Color c, float pixelsPerUnit) { return Pawn(c, false, pixelsPerUnit); }

// Adds pairs of a name and a generator; no picture is drawn until a generator is called. The
// lambdas capture by value because the loop variables are gone by then.
void RegisterPieceArt(SpriteRegistry& out) {
  out.emplace_back("pawn", [](ArtContext&) { return Pawn({1, 1, 1, 1}, true); });
  out.emplace_back("pawn_multiple", [](ArtContext&) { return PawnPair({1, 1, 1, 1}, true); });
  for (PawnColor pc : kPawnColors) {
    const Color c = ColorOf(pc);
    // This name and the pair's below must match what PawnSpriteName builds, or lookups by colour
    // would miss them.
    out.emplace_back("pawn_" + std::string(NameOf(pc)),
                     [c](ArtContext&) { return Pawn(c, false); });
  }
  for (PawnColor pc : kPawnColors) {
    const Color c = ColorOf(pc);
    out.emplace_back("pawn_multiple_" + std::string(NameOf(pc)),
                     [c](ArtContext&) { return PawnPair(c, false); });
  }
  for (PawnColor pc : kPawnColors) {
    const Color c = ColorOf(pc);
    // The mark follows from the seat, not from its RGB value, so pc is captured along with c. The
    // 2.0f repeats Pawn's default just to reach the mark argument.
    out.emplace_back(MarkedPawnSpriteName(pc, PawnPicture::Single),
                     [c, pc](ArtContext&) { return Pawn(c, false, 2.0f, pc); });
    out.emplace_back(MarkedPawnSpriteName(pc, PawnPicture::Pair),
                     [c, pc](ArtContext&) { return PawnPair(c, false, pc); });
  }
  out.emplace_back("highlight", Highlight);
  out.emplace_back("home_lock", HomeLock);
  out.emplace_back("crown", Crown);
  for (int place = 1; place <= 4; ++place) {
    out.emplace_back("place" + std::to_string(place),
                     [place](ArtContext& ctx) { return PlaceBadge(ctx, place); });
  }
  out.emplace_back("timer_ring", [](ArtContext&) { return TimerRing(false); });
  out.emplace_back("timer_ring_back", [](ArtContext&) { return TimerRing(true); });
  out.emplace_back("avatar_frame", AvatarFrame);
  out.emplace_back("chance_marker", ChanceMarker);
  out.emplace_back("turn_spotlight", TurnSpotlight);
  out.emplace_back("dice_glow", DiceGlow);
  out.emplace_back("left_room", LeftRoom);
}

}  // namespace vn::art
