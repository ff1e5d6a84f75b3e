// Twenty friendly animal faces, "avatar0".."avatar19": one shared way of drawing heads,
// eyes, muzzles and ears, with each character's own parts on top.

#include <string>

#include "platform/render/art/ArtGenerators.h"
#include "platform/render/art/ArtHelpers.h"

namespace vn::art {
namespace {

// The canvas side in units. Coordinates below are written out for a 96 by 96 square with its
// middle at 48, so changing this alone would not scale the drawings.
constexpr float kSize = 96;
// Seven units below the middle of the canvas, which leaves room for ears and horns. Many features
// use fixed coordinates that must move along with it.
const Vec2 kHead{48, 55};
const Color kInk = Hex(0x2E2433);

enum class Ears { None, Round, Pointy, Long, Floppy, Side, Tufts, Mouse };

// One character's palette, colours as 0xRRGGBB. Zero in muzzle or nose means "not given", so pure
// black cannot be chosen for those two. A character with its own branch in Avatar may leave fields
// unread.
struct Critter {
  uint32_t background;
  uint32_t fur;
  uint32_t muzzle;  // 0: none
  Ears ears;
  uint32_t earInner;
  uint32_t nose;
  bool cheeks;
};

// Outlines are a darkened fur colour pulled towards the ink, so each character's lines keep a tint
// of its fur.
Color Line(Color fur) { return Mix(Deeper(fur, 0.7f), kInk, 0.45f); }

// The grown shape goes down first and the fill covers all but its rim, so the stroke lies outside
// the given shape: a circle of radius 9.5 with the default stroke reaches 11.1.
void Part(Canvas& cv, const Shape& s, Color fill, Color line, float stroke = 1.6f) {
  cv.Fill(Grow(s, stroke), line);
  cv.Fill(s, fill);
}

// The glint offsets grow with scale too, so the highlights keep their place in the eye: at 1.2 the
// ink oval is 4.44 by 5.4 and the large glint has radius 1.74.
void Eye(Canvas& cv, Vec2 p, float scale = 1.0f) {
  cv.Fill(Ellipse(p, 3.7f * scale, 4.5f * scale), kInk);
  cv.Fill(Circle(p + Vec2{-1.2f, -1.6f} * scale, 1.45f * scale), Hex(0xFFFFFF));
  cv.Fill(Circle(p + Vec2{1.3f, 1.6f} * scale, 0.7f * scale), Color{1, 1, 1, 0.7f});
}

// The span from 25 to 155 degrees is centred on 90, which keeps the mouth even on both sides.
void Smile(Canvas& cv, Vec2 c, float r, Color line) { cv.Fill(Arc(c, r, 1.9f, 25, 155), line); }

// Must run before the head is painted, because the head hides the inner ends of the ears. Each
// kind is described once and mirrored about x = 48 by side, -1 for the left ear and 1 for the
// right.
void DrawEars(Canvas& cv, const Critter& k, Color fur, Color line) {
  const Color inner = Hex(k.earInner);
  switch (k.ears) {
    case Ears::None:
      break;
    case Ears::Round:
      for (float side : {-1.0f, 1.0f}) {
        const Vec2 p{48 + side * 22, 33};
        Part(cv, Circle(p, 9.5f), fur, line);
        // The inner patch shifts towards the head: the left ear at x = 26 gets its patch at 27.
        cv.Fill(Circle(p + Vec2{-side * 1.0f, 1.0f}, 5.2f), inner);
      }
      break;
    case Ears::Mouse:
      for (float side : {-1.0f, 1.0f}) {
        const Vec2 p{48 + side * 25, 32};
        Part(cv, Circle(p, 14), fur, line);
        cv.Fill(Circle(p + Vec2{-side * 1.5f, 1.5f}, 9), inner);
      }
      break;
    case Ears::Pointy:
      for (float side : {-1.0f, 1.0f}) {
        const Shape ear =
            Grow(Polygon({{48 + side * 9, 34}, {48 + side * 27, 22}, {48 + side * 27, 44}}), 1.5f);
        Part(cv, ear, fur, line);
        cv.Fill(
            Grow(Polygon(
                     {{48 + side * 15, 35}, {48 + side * 24.5f, 27.5f}, {48 + side * 24.5f, 40}}),
                 0.8f),
            inner);
      }
      break;
    case Ears::Long:
      for (float side : {-1.0f, 1.0f}) {
        const Vec2 base{48 + side * 11, 34};
        // The ellipse reaches 1.5 units below base, so it stays rooted in the head when turned
        // about that point; the sign of side makes the two ears lean opposite ways.
        const Shape ear = RotateShape(Ellipse(base + Vec2{0, -14}, 7.5f, 15.5f), base, side * 14);
        Part(cv, ear, fur, line);
        cv.Fill(RotateShape(Ellipse(base + Vec2{0, -13.5f}, 3.8f, 11), base, side * 14), inner);
      }
      break;
    case Ears::Floppy:
      for (float side : {-1.0f, 1.0f}) {
        const Vec2 base{48 + side * 24, 40};
        const Shape ear = RotateShape(Ellipse(base + Vec2{0, 9}, 8, 15), base, -side * 22);
        // This kind is painted wholly in the inner colour and ignores fur, which sets the ears of
        // the pig and the dog apart from their heads.
        Part(cv, ear, inner, line);
      }
      break;
    case Ears::Side:
      for (float side : {-1.0f, 1.0f}) {
        // The centre lies 28 units out, the usual head's half width, so about half of each ear
        // disappears behind the head.
        const Vec2 p{48 + side * 28, 54};
        Part(cv, Circle(p, 8.5f), fur, line);
        cv.Fill(Circle(p + Vec2{side * 0.5f, 0}, 4.8f), inner);
      }
      break;
    case Ears::Tufts:
      for (float side : {-1.0f, 1.0f}) {
        Part(
            cv,
            Grow(Polygon({{48 + side * 10, 33}, {48 + side * 25, 20}, {48 + side * 24, 40}}), 1.2f),
            fur, line);
      }
      break;
  }
}

void Whiskers(Canvas& cv, Color line) {
  for (float side : {-1.0f, 1.0f}) {
    // The pair fans out: its inner ends are 4 units apart (60.5 and 64.5), its outer ends 7.2
    // (56.5 and 63.7).
    for (float dy : {-2.5f, 1.5f}) {
      cv.Fill(Capsule({48 + side * 12, 63 + dy}, {48 + side * 24, 61 + dy * 1.8f}, 0.6f),
              WithAlpha(line, 0.75f));
    }
  }
}

// Paints back to front: backdrop, shadow, mane or wool, ears, head, markings, then the face.
// Characters with a face of their own finish it in a branch and return early; the others fall
// through to the shared eyes, muzzle, nose and mouth.
SpriteImage Avatar(int index) {
  // A row's position is its avatar number, and the index checks below rely on it. Reordering rows
  // means changing those checks as well, or the mane would land on another animal.
  static const Critter kCritters[20] = {
      {0x7FC8F8, 0xB07442, 0xEBC9A0, Ears::Round, 0xE2A77A, 0x3B2A2A, true},    // bear
      {0xFFB8D0, 0xF49A3C, 0xFFF1DF, Ears::Pointy, 0xFFC2C8, 0xE76A7E, true},   // cat
      {0x9FE2B8, 0xF07A2A, 0xFFF4E6, Ears::Pointy, 0x3B2A2A, 0x2E2433, false},  // fox
      {0xC9B6FF, 0xFBFBFB, 0xFFFFFF, Ears::Round, 0x2E2E38, 0x2E2E38, true},    // panda
      {0xFFD37A, 0xE3DDEB, 0xFFFFFF, Ears::Long, 0xFFB5C8, 0xF07C9A, true},     // rabbit
      {0x8FD3FF, 0x74C653, 0x0, Ears::None, 0x0, 0x0, true},                    // frog
      {0xB5E8E0, 0xF8AFC0, 0x0, Ears::Floppy, 0xEE8FA6, 0x0, false},            // pig
      {0xFFE08A, 0xAEB1C2, 0x0, Ears::Mouse, 0xF6B4C4, 0xF07C9A, true},         // mouse
      {0xA8D8FF, 0xF5BE47, 0xFFE6B0, Ears::Round, 0xE29A3A, 0x5A3A2A, true},    // lion
      {0xFFC7A8, 0xA2ABB8, 0xDDE2EA, Ears::Mouse, 0xF1F1F6, 0x3A3440, true},    // koala
      {0xC4F0A0, 0xF7922E, 0xFFF6EA, Ears::Round, 0xFFF1E0, 0x3B2A2A, true},    // tiger
      {0xFFB3A7, 0x2F3A55, 0x0, Ears::None, 0x0, 0x0, true},                    // penguin
      {0xB8F0FF, 0x9A6240, 0xF2D2B0, Ears::Side, 0xF2D2B0, 0x4A3228, true},     // monkey
      {0xC5B8FF, 0xFFD93B, 0x0, Ears::None, 0x0, 0x0, true},                    // chick
      {0xFFE3A0, 0x9299A8, 0xF4F4F8, Ears::Pointy, 0x4A4A58, 0x2E2433, false},  // raccoon
      {0xA7E8C8, 0xF6E3D0, 0x0, Ears::Side, 0xF2B9B0, 0x4A3A3A, true},          // sheep
      {0xFFD0E4, 0xFBFBFB, 0xF8B6C4, Ears::Side, 0xF8B6C4, 0x0, false},         // cow
      {0xB9E0FF, 0x9B7560, 0xE8D2BC, Ears::Tufts, 0x0, 0x0, false},             // owl
      {0xFFE1B8, 0xDDA86C, 0xFFF4E4, Ears::Floppy, 0x9A6238, 0x3B2A2A, true},   // dog
      {0xCFE0FF, 0xB9C6D8, 0x0, Ears::None, 0x0, 0x0, false},                   // robot
  };
  // Only the palette lookup wraps round. The checks below compare the plain index, so callers
  // should pass 0 to 19.
  const Critter& k = kCritters[index % 20];
  const Color bg = Hex(k.background);
  const Color fur = Hex(k.fur);
  const Color line = Line(fur);
  Canvas cv(kSize, kSize);
  const Vec2 c{48, 48};
  cv.Fill(Circle(c, 47), Radial({36, 30}, 70, Lighter(bg, 0.35f), Deeper(bg, 0.3f)));
  // Soft confetti dots in the background give each face a little party.
  for (int i = 0; i < 6; ++i) {
    // Six dots 60 degrees apart on a circle of radius 38. The 13 degrees per index turn the ring
    // differently for each face: avatar 2 starts at 61 degrees.
    const Vec2 p = c + Rotate({0, -38}, 35.0f + 60.0f * i + 13.0f * index);
    cv.Fill(Circle(p, 2.2f + (i % 3) * 0.8f), Color{1, 1, 1, 0.28f});
  }
  // Comes before mane, wool, ears and head so that only the part reaching past them shows.
  DropShadow(cv, Ellipse(kHead + Vec2{0, 4}, 29, 26), {0, 2}, 5, 0.22f);

  if (index == 8) {  // lion: a mane of rounded spikes behind the head
    // Even the notches between the spikes, at radius 30, lie beyond the head's half width of 28,
    // so the mane frames the whole face.
    Part(cv, Grow(Star(kHead + Vec2{0, -1}, 38, 30, 14), 1.5f), Hex(0xD9782B), Hex(0x8A4316));
  }
  if (index == 15) {  // sheep: wool puffs around the face
    for (int i = 0; i < 11; ++i) {
      // Eleven puffs run from -120 to 120 degrees with 0 at the top, leaving the chin free.
      // Neighbours are about 12 units apart and 19 wide, so they overlap into a closed fleece.
      const Vec2 p = kHead + Rotate({0, -29}, -120.0f + 24.0f * i);
      Part(cv, Circle(p, 9.5f), Hex(0xFFFFFF), Hex(0xB9B2C4), 1.4f);
    }
  }
  DrawEars(cv, k, fur, line);

  // Head.
  Shape head = Ellipse(kHead, 28, 25.5f);
  // Ears are already down at this point, so a different head shape changes how much of them is
  // covered.
  if (index == 19) head = RoundRect(20, 30, 56, 50, 14);
  if (index == 17) head = Ellipse(kHead, 29, 27);
  Part(cv, head, fur, line, 1.8f);
  // The gloss is laid before the markings, so patches and the visor painted over it keep their
  // full colour.
  cv.FillAtop(Ellipse(kHead + Vec2{-9, -13}, 12, 6), Solid({1, 1, 1, 0.22f}), 5.0f);

  const Vec2 eyeL{37, 51};
  const Vec2 eyeR{59, 51};
  // Markings belong between head and eyes: painted later, the panda's patches or the raccoon's
  // mask would cover the eyes.
  switch (index) {
    case 3:  // panda patches
      for (float side : {-1.0f, 1.0f}) {
        const Vec2 p{48 + side * 11, 51.5f};
        cv.Fill(RotateShape(Ellipse(p, 7, 8.8f), p, side * 28), Hex(0x2E2E38));
      }
      break;
    case 14:  // raccoon mask
      cv.Fill(Grow(Union(Ellipse(eyeL, 9, 6.5f), Ellipse(eyeR, 9, 6.5f)), 0.5f), Hex(0x3C3F4C));
      break;
    case 10:  // tiger stripes
      for (float side : {-1.0f, 1.0f}) {
        for (int i = 0; i < 2; ++i) {
          const float y = 46 + i * 7.0f;
          // Each stripe is a wedge with its base at the head's side and its tip 10 units further
          // in: on the right from x = 76 to 66, at heights 46 and 53.
          cv.Fill(
              Grow(Polygon({{48 + side * 28, y}, {48 + side * 18, y + 2}, {48 + side * 28, y + 4}}),
                   0.6f),
              Hex(0x3A2418));
        }
      }
      for (int i = 0; i < 3; ++i) {
        // The stripes lean together, with tops at x = 43, 48 and 53 and ends at 44, 48 and 52; the
        // comparison shortens the middle one by 2 units.
        cv.Fill(Capsule({43.0f + i * 5, 32}, {44.0f + i * 4, 38.0f - (i == 1) * 2}, 1.3f),
                Hex(0x3A2418));
      }
      break;
    case 16:  // cow spots
      cv.Fill(Grow(Ellipse({33, 42}, 7, 5.5f), 0.5f), Hex(0x7A4B32));
      cv.Fill(Grow(Ellipse({64, 62}, 4.5f, 4), 0.5f), Hex(0x7A4B32));
      break;
    case 11:  // penguin face mask
      // The circles and the ellipse are joined into one shape and filled once, giving the dark
      // head a single white face area.
      cv.Fill(
          Union(Circle({40, 55}, 12.5f), Union(Circle({56, 55}, 12.5f), Ellipse({48, 66}, 16, 11))),
          Hex(0xFFFFFF));
      break;
    case 12:  // monkey face
      cv.Fill(Union(Circle({40, 52}, 11), Union(Circle({56, 52}, 11), Ellipse({48, 64}, 15, 11))),
              Hex(k.muzzle));
      break;
    case 2:  // fox white lower face
      // Clipped to the head, because the left ellipse alone starts at x = 19, outside the head's
      // edge at 20. The ellipse repeats the head's size and must change with it.
      cv.Fill(Intersect(Ellipse(kHead, 28, 25.5f),
                        Union(Ellipse({34, 66}, 15, 10), Ellipse({62, 66}, 15, 10))),
              Hex(k.muzzle));
      break;
    default:
      break;
  }
  // Returns before the shared features, so the robot gets no ink eyes, nose or cheeks.
  if (index == 19) {  // robot: visor, LED eyes, antenna, grille
    Part(cv, Capsule({48, 30}, {48, 20}, 1.6f), Hex(0x8C98AE), Hex(0x4E5A70), 1.0f);
    cv.Fill(Circle({48, 18}, 4.2f), Radial({47, 17}, 5, Hex(0xFFB0B0), Hex(0xFF4D5E)));
    Part(cv, RoundRect(27, 41, 42, 20, 9), Hex(0x27314A), Hex(0x4E5A70), 1.2f);
    // The eyes move 1 unit inwards, to x = 38 and 58. The soft glow goes first so that the solid
    // lamp stays crisp on top.
    for (Vec2 p : {eyeL + Vec2{1, 0}, eyeR - Vec2{1, 0}}) {
      cv.Fill(Circle(p, 5.5f), Color{0.4f, 1.0f, 0.95f, 0.35f}, 3.0f);
      cv.Fill(Circle(p, 3.8f), Hex(0x7FFFF2));
    }
    Part(cv, RoundRect(37, 66, 22, 7, 3.5f), Hex(0xE9EEF6), Hex(0x4E5A70), 1.0f);
    // Bars at x = 42.5, 48 and 53.5 split the 22 unit wide mouth into four equal parts.
    for (int i = 1; i < 4; ++i)
      cv.Fill(Capsule({37.0f + i * 5.5f, 67}, {37.0f + i * 5.5f, 72}, 0.5f), Hex(0x4E5A70));
    for (float side : {-1.0f, 1.0f}) {
      // The side pieces span 14 to 22 and 74 to 82, overlapping the head (20 to 76) by 2 units so
      // that they look attached.
      Part(cv, RoundRect(48 + side * 30 - 4, 47, 8, 14, 3), Hex(0x8C98AE), Hex(0x4E5A70), 1.2f);
    }
    return cv.ToSprite();
  }
  if (index == 5) {  // frog: eyes on top, wide grin
    for (Vec2 p : {Vec2{35, 36}, Vec2{61, 36}}) {
      // The bulges sit on the head's upper edge and are painted after it. Their green repeats the
      // fur value in the table, so the two must be changed together.
      Part(cv, Circle(p, 10), Hex(0x74C653), line);
      cv.Fill(Circle(p, 7), Hex(0xFFFFFF));
      Eye(cv, p + Vec2{0, 0.5f}, 1.05f);
    }
    cv.Fill(Arc({48, 55}, 15, 2.4f, 25, 155), line);
    // These cheeks are painted directly; the cheeks flag is only read further down, after this
    // branch has returned.
    cv.Fill(Circle({34, 62}, 4.2f), Color{1, 0.45f, 0.55f, 0.5f}, 2.0f);
    cv.Fill(Circle({62, 62}, 4.2f), Color{1, 0.45f, 0.55f, 0.5f}, 2.0f);
    return cv.ToSprite();
  }
  if (index == 17) {  // owl: big ringed eyes and a small beak
    for (Vec2 p : {Vec2{37, 52}, Vec2{59, 52}}) {
      // The rings are larger than the usual eyes and replace them, as this branch returns before
      // the shared pair is drawn.
      Part(cv, Circle(p, 10.5f), Hex(0xFFD24A), Hex(0xC9851E), 1.4f);
      cv.Fill(Circle(p, 7.5f), Hex(0xFFFFFF));
      Eye(cv, p, 1.2f);
    }
    Part(cv, Grow(Polygon({{44, 60}, {52, 60}, {48, 68}}), 1.0f), Hex(0xF7A23B), Hex(0x9A5A12),
         1.2f);
    cv.Fill(Ellipse({48, 75}, 12, 4), Hex(k.muzzle));
    return cv.ToSprite();
  }
  if (index == 13 || index == 11) {  // chick and penguin: beak
    if (index == 13) {
      for (float dx : {-4.0f, 2.0f}) {
        // Two feathers rooted at y = 33 and tilted by dx * 4, so -16 and 8 degrees, which spreads
        // them into an uneven tuft.
        Part(cv, RotateShape(Ellipse({48 + dx, 28}, 3.5f, 7), {48 + dx, 33}, dx * 4), Hex(0xFFD93B),
             line, 1.2f);
      }
    }
    Eye(cv, eyeL);
    Eye(cv, eyeR);
    Part(cv, Grow(Polygon({{42, 60}, {54, 60}, {48, 67}}), 1.5f), Hex(0xFF9E2C), Hex(0xB35A0E),
         1.2f);
    cv.Fill(Circle({33, 62}, 4), Color{1, 0.45f, 0.55f, 0.45f}, 2.0f);
    cv.Fill(Circle({63, 62}, 4), Color{1, 0.45f, 0.55f, 0.45f}, 2.0f);
    return cv.ToSprite();
  }

  // From here on come the characters without a complete face of their own. Their eyes go on top of
  // any patches, mask or spots already painted.
  Eye(cv, eyeL);
  Eye(cv, eyeR);
  if (k.cheeks) {
    cv.Fill(Circle({32, 61}, 4), Color{1, 0.42f, 0.52f, 0.4f}, 2.0f);
    cv.Fill(Circle({64, 61}, 4), Color{1, 0.42f, 0.52f, 0.4f}, 2.0f);
  }
  if (index == 6) {  // pig snout
    // The snout takes the place of both muzzle and nose, which is why the pig's table row leaves
    // those at 0.
    Part(cv, Ellipse({48, 62}, 9.5f, 7), Hex(0xFFC6D2), Hex(0xC86A82), 1.4f);
    cv.Fill(Ellipse({44.5f, 62}, 1.8f, 2.6f), Hex(0xB04E68));
    cv.Fill(Ellipse({51.5f, 62}, 1.8f, 2.6f), Hex(0xB04E68));
    Smile(cv, {48, 66}, 6, line);
    return cv.ToSprite();
  }
  if (index == 16) {  // cow: horns and big muzzle
    for (float side : {-1.0f, 1.0f}) {
      Part(cv, RotateShape(Ellipse({48 + side * 15, 29}, 3.5f, 7), {48 + side * 15, 34}, side * 25),
           Hex(0xFFF3D6), Hex(0x9A8A6A), 1.2f);
    }
    // Painted after the cheek spot at (64, 62), so the muzzle covers the part of the spot that
    // reaches under it.
    Part(cv, Ellipse({48, 66}, 15, 10), Hex(k.muzzle), Hex(0xC86A82), 1.4f);
    cv.Fill(Ellipse({42, 65}, 2.2f, 3), Hex(0xB04E68));
    cv.Fill(Ellipse({54, 65}, 2.2f, 3), Hex(0xB04E68));
    cv.Fill(Arc({48, 68}, 5, 1.6f, 30, 150), Hex(0xB04E68));
    return cv.ToSprite();
  }
  // The fox and the monkey already used their muzzle colour in the markings above. Mouse and sheep
  // have 0 here and keep plain fur around the nose.
  if (k.muzzle != 0 && index != 2 && index != 12) {
    cv.Fill(Ellipse({48, 63}, 11.5f, 8.5f), Hex(k.muzzle));
  }
  if (index == 9) {
    cv.Fill(Ellipse({48, 60}, 5.5f, 7), Hex(k.nose));  // koala's big nose
    cv.Fill(Circle({46.5f, 57}, 1.4f), Color{1, 1, 1, 0.6f});
    Smile(cv, {48, 66}, 4, line);
    return cv.ToSprite();
  }
  // A nose colour of 0 falls back to the outline colour instead of black.
  const Color nose = k.nose ? Hex(k.nose) : line;
  cv.Fill(Grow(Polygon({{44.2f, 58.5f}, {51.8f, 58.5f}, {48, 62.5f}}), 1.3f), nose);
  cv.Fill(Circle({46.8f, 58.6f}, 0.9f), Color{1, 1, 1, 0.6f});
  cv.Fill(Capsule({48, 62}, {48, 64}, 0.8f), line);
  // Two arcs of radius 3.5 around x = 44.5 and 51.5 have their inner sides at x = 48, just where
  // the stem from the nose comes down.
  cv.Fill(Arc({44.5f, 63.5f}, 3.5f, 1.6f, 20, 160), line);
  cv.Fill(Arc({51.5f, 63.5f}, 3.5f, 1.6f, 20, 160), line);
  if (index == 1 || index == 7) Whiskers(cv, line);
  if (index == 4) {  // rabbit teeth
    // Teeth and tongue start at y = 66 and are painted after the mouth lines, so they hang over
    // them.
    Part(cv, RoundRect(45.5f, 66, 5, 5, 1.2f), Hex(0xFFFFFF), line, 1.0f);
  }
  if (index == 18) {  // dog tongue
    Part(cv, Union(RoundRect(45, 66, 6, 6, 3), Circle({48, 71}, 3)), Hex(0xFF7A8A), Hex(0xB8404E),
         1.0f);
  }
  if (index == 1) {  // cat forehead stripes
    for (int i = 0; i < 3; ++i) {
      // Unlike the tiger's fixed brown, these stripes are derived from the fur and follow a change
      // of its colour.
      cv.Fill(Capsule({43.0f + i * 5, 32}, {44.0f + i * 4, 37}, 1.2f), Deeper(fur, 0.6f));
    }
  }
  return cv.ToSprite();
}

}  // namespace

void RegisterAvatarArt(SpriteRegistry& out) {
  for (int i = 0; i < 20; ++i) {
    // Stores a generator without drawing anything yet. The index is captured by value because the
    // generator outlives the loop variable, and it ties the number in the name to the table row.
    out.emplace_back("avatar" + std::to_string(i), [i](ArtContext&) { return Avatar(i); });
  }
}

}  // namespace vn::art
