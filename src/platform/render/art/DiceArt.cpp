// Dice: six flat faces, eight tumbling frames drawn from a small 3D cube, the arrow that
// invites a roll, the shadow over an inactive dice and the tintable dice background.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/render/art/Animations.h"
#include "platform/render/art/ArtGenerators.h"
#include "platform/render/art/ArtHelpers.h"

namespace vn::art {
namespace {

constexpr float kDie = 52;
const Color kPip = Hex(0x262A40);
const Color kPipOne = Hex(0xD7262E);

// Pip centres of a face, in face coordinates −1..1.
std::vector<Vec2> PipLayout(int value) {
  // Offsets are fractions of a face's half width, so the flat and the tumbling dice share this
  // table. Each caller scales them its own way. Any value outside 1 to 5 gets the six-pip layout.
  const float a = 0.5f;
  switch (value) {
    case 1:
      return {{0, 0}};
    case 2:
      return {{-a, -a}, {a, a}};
    case 3:
      return {{-a, -a}, {0, 0}, {a, a}};
    case 4:
      return {{-a, -a}, {a, -a}, {-a, a}, {a, a}};
    case 5:
      return {{-a, -a}, {a, -a}, {0, 0}, {-a, a}, {a, a}};
    default:
      return {{-a, -a}, {a, -a}, {-a, 0}, {a, 0}, {-a, a}, {a, a}};
  }
}

// The three fills must keep this order: a soft dark rim shifted half a unit up, the pip itself,
// then a small glint at the lower left. Together they make the pip look sunk into the face.
void DrawPip(Canvas& cv, Vec2 p, float r, Color c) {
  cv.Fill(Circle(p + Vec2{0, -0.5f}, r + 0.4f), Color{0, 0, 0, 0.18f}, 1.0f);
  cv.Fill(Circle(p, r), Radial(p + Vec2{-r * 0.3f, -r * 0.35f}, r * 1.4f, Lighter(c, 0.25f), c));
  cv.Fill(Circle(p + Vec2{-r * 0.3f, r * 0.45f}, r * 0.3f), Color{1, 1, 1, 0.25f}, 0.8f);
}

SpriteImage Face(int value) {
  Canvas cv(kDie, kDie);
  const Shape body = RoundRect(4, 3, 44, 44, 11);
  DropShadow(cv, body, {0, 3.5f}, 3.0f, 0.35f);
  // The same body moved 2.5 units down is painted first. The white face then covers all but a
  // strip along the bottom, which reads as the thickness of the die.
  cv.Fill(Translate(body, {0, 2.5f}), Linear({0, 10}, Hex(0xC9CFDD), {0, 50}, Hex(0x9AA3B9)));
  cv.Fill(body, Linear({0, 3}, Hex(0xFFFFFF), {0, 47}, Hex(0xE9ECF3)));
  cv.Fill(Outline(Grow(body, -1.0f), 1.2f), Color{1, 1, 1, 0.9f});
  // FillAtop keeps the existing alpha, so the blurred gloss cannot spill past the rounded body.
  cv.FillAtop(Ellipse({17, 10}, 13, 5), Solid({1, 1, 1, 0.55f}), 4.0f);
  const Vec2 c{26, 25};
  for (Vec2 p : PipLayout(value)) {
    // With offsets of 0.5 and a factor of 22, pips sit 11 units from the centre, so x is 15, 26 or
    // 37.
    DrawPip(cv, c + p * 22.0f, value == 1 ? 6.6f : 4.7f, value == 1 ? kPipOne : kPip);
  }
  return cv.ToSprite();
}

struct Vec3 {
  float x, y, z;
};
Vec3 Mul(const std::array<float, 9>& m, Vec3 v) {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}
// Angles are in degrees and the matrix is row by row, as Mul reads it. The turn about x is applied
// first, then y, then z. With only az = 90, (1, 0, 0) becomes (0, 1, 0), which is a clockwise turn
// on screen because y points down.
std::array<float, 9> RotationXYZ(float ax, float ay, float az) {
  const float d = std::numbers::pi_v<float> / 180;
  const float cx = std::cos(ax * d), sx = std::sin(ax * d);
  const float cy = std::cos(ay * d), sy = std::sin(ay * d);
  const float cz = std::cos(az * d), sz = std::sin(az * d);
  // Rz * Ry * Rx
  return {cz * cy,
          cz * sy * sx - sz * cx,
          cz * sy * cx + sz * sx,
          sz * cy,
          sz * sy * sx + cz * cx,
          sz * sy * cx - cz * sx,
          -sy,
          cy * sx,
          cy * cx};
}

// One tumbling frame: a cube turned by the frame's angles, lit from the top-left, with its
// visible faces' pips, a ground shadow and a faint motion trail.
SpriteImage RollFrame(int frame, float ppu = 2.0f) {
  Canvas cv(kDie + 8, kDie + 8, ppu);
  const Vec2 centre{30, 28};
  const float ax = 28.0f + 53.0f * frame;
  const float ay = 35.0f + 67.0f * frame;
  const float az = 15.0f + 29.0f * frame;
  const auto rot = RotationXYZ(ax, ay, az);
  const float s = 14.5f;
  struct FaceDef {
    Vec3 n, u, v;
    int value;
  };
  // Each face has an outward normal n and two in-plane axes u and v along which its pips are laid
  // out. Opposite faces add up to 7, as on a real die.
  const FaceDef faces[6] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, 6},
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 3}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 4},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 2}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 5}};
  // Parallel projection: z is dropped and one cube unit becomes 14.5 canvas units. Positive z
  // points at the viewer, which the visibility tests below rely on.
  auto project = [&](Vec3 p) {
    const Vec3 r = Mul(rot, p);
    return Vec2{centre.x + r.x * s, centre.y + r.y * s};
  };
  // Maps face coordinates (a, b) to the canvas. k shrinks the square around the face centre
  // without moving it off the cube's surface, so 1 reaches the true edge and 0.84 leaves a border.
  auto corner = [&](const FaceDef& f, float a, float b, float k) {
    return project({f.n.x + (f.u.x * a + f.v.x * b) * k, f.n.y + (f.u.y * a + f.v.y * b) * k,
                    f.n.z + (f.u.z * a + f.v.z * b) * k});
  };
  // Silhouette: every visible face at full size, as the cube's rounded dark edge.
  std::vector<Shape> full;
  cv.Fill(Ellipse({30, 52}, 17, 4.5f), Color{0, 0, 0, 0.3f}, 3.0f);
  // A tiny seed gives Union a valid first operand, since a default Shape has no distance function.
  // It lies at the cube's centre, inside the outline, and so never shows.
  Shape silhouette = Circle(centre, 0.01f);
  for (const FaceDef& f : faces) {
    const Vec3 n = Mul(rot, f.n);
    // Faces turned away or nearly edge-on are skipped. One to three faces always remain, and as a
    // cube is convex they do not hide each other, so no depth sorting is needed.
    if (n.z <= 0.02f) continue;
    silhouette = Union(silhouette, Polygon({corner(f, -1, -1, 1), corner(f, 1, -1, 1),
                                            corner(f, 1, 1, 1), corner(f, -1, 1, 1)}));
  }
  const Shape edge = Grow(silhouette, 3.0f);
  // The trail is two shifted copies of the outline, the farther and fainter one first. The solid
  // edge painted afterwards hides the part under the cube.
  cv.Fill(Translate(edge, {-4.5f, 2.5f}), Color{1, 1, 1, 0.22f}, 2.0f);
  cv.Fill(Translate(edge, {-2.2f, 1.2f}), Color{1, 1, 1, 0.3f}, 1.0f);
  cv.Fill(edge, Hex(0xA9B1C6));
  const Vec3 light{-0.45f, -0.6f, 0.66f};
  for (const FaceDef& f : faces) {
    const Vec3 n = Mul(rot, f.n);
    if (n.z <= 0.02f) continue;
    // The light vector is close to unit length, so this is the cosine of the angle to it. A face
    // seen straight on gets 0.66 and a mix of about 0.75, while one turned from the light stops at
    // 0.25.
    const float lit = std::clamp(n.x * light.x + n.y * light.y + n.z * light.z, 0.0f, 1.0f);
    const Color tone = Mix(Hex(0xC2C9DA), Hex(0xFFFFFF), 0.25f + 0.75f * lit);
    // The inset is 0.16 × 14.5 = 2.32 units on a face seen straight on, and growing by 2.2 rounds
    // its corners while staying within that. Scaling by n.z keeps this true for tilted faces,
    // whose inset is foreshortened.
    const Shape face = Grow(Polygon({corner(f, -1, -1, 0.84f), corner(f, 1, -1, 0.84f),
                                     corner(f, 1, 1, 0.84f), corner(f, -1, 1, 0.84f)}),
                            2.2f * n.z);
    cv.Fill(face, tone);
    for (Vec2 pip : PipLayout(f.value)) {
      const float r = f.value == 1 ? 0.3f : 0.21f;
      // The pip's circle is projected point by point as a 20-sided polygon, so it flattens with
      // the tilt of its face.
      std::vector<Vec2> ring;
      for (int k = 0; k < 20; ++k) {
        const float t = 2 * std::numbers::pi_v<float> * k / 20;
        ring.push_back(corner(f, pip.x + r * std::cos(t), pip.y + r * std::sin(t), 1.0f));
      }
      const Color pc = f.value == 1 ? kPipOne : kPip;
      cv.Fill(Polygon(std::move(ring)), Mix(Lighter(pc, 0.45f), pc, 0.35f + 0.65f * n.z));
    }
  }
  return cv.ToSprite();
}

SpriteImage Arrow(ArtContext&) {
  Canvas cv(30, 36);
  const Shape arrow = Grow(Polygon({{15, 33},
                                    {2.5f, 18},
                                    {9.5f, 18},
                                    {9.5f, 3.5f},
                                    {20.5f, 3.5f},
                                    {20.5f, 18},
                                    {27.5f, 18}}),
                           1.6f);
  DropShadow(cv, arrow, {0, 2}, 2.5f, 0.35f);
  // The enlarged white arrow goes down first and remains visible as a 1.8 unit border.
  cv.Fill(Grow(arrow, 1.8f), Hex(0xFFFFFF));
  cv.Fill(arrow, Linear({0, 2}, Hex(0xFFE46B), {0, 34}, Hex(0xFF8F1F)));
  cv.FillAtop(RoundRect(9, 2, 6, 18, 3), Solid({1, 1, 1, 0.45f}), 1.5f);
  return cv.ToSprite();
}

SpriteImage Shadow(ArtContext&) {
  Canvas cv(kDie, kDie);
  // The rectangle is slightly larger than the body drawn by Face and reaches down to 51, past the
  // lower rim at 49.5, so it covers the whole die on the same canvas size.
  cv.Fill(RoundRect(3, 2, 46, 49, 12), Color{0.06f, 0.07f, 0.12f, 0.55f});
  return cv.ToSprite();
}

SpriteImage Background(ArtContext&) {
  // Tinted by the seat colour: white and greys only.
  Canvas cv(72, 72);
  const Shape outer = RoundRect(3, 3, 66, 66, 16);
  DropShadow(cv, outer, {0, 2.5f}, 3.0f, 0.35f);
  cv.Fill(outer, Linear({0, 3}, Hex(0xFFFFFF), {0, 69}, Hex(0xB4B4B4)));
  cv.Fill(RoundRect(8, 8, 56, 56, 12), Linear({0, 8}, Hex(0xC8C8C8), {0, 64}, Hex(0xEEEEEE)));
  // The band is centred 0.8 units inside the outer edge and is 1.2 wide, so it stays just within
  // the shape.
  cv.Fill(Outline(RoundRect(3.8f, 3.8f, 64.4f, 64.4f, 15.2f), 1.2f), Color{1, 1, 1, 0.7f});
  return cv.ToSprite();
}

}  // namespace

SpriteImage DrawDiceRollFrame(int frame, float pixelsPerUnit) {
  return RollFrame(frame, pixelsPerUnit);
}

void RegisterDiceArt(SpriteRegistry& out) {
  for (int v = 1; v <= 6; ++v) {
    // The value is captured by copy because the generator is stored and can run after the loop has
    // ended.
    out.emplace_back("dice" + std::to_string(v), [v](ArtContext&) { return Face(v); });
  }
  for (int f = 0; f < kDiceRollFrames; ++f) {
    out.emplace_back("dice_roll" + std::to_string(f), [f](ArtContext&) { return RollFrame(f); });
  }
  out.emplace_back("dice_arrow", Arrow);
  out.emplace_back("dice_shadow", Shadow);
  out.emplace_back("dice_background", Background);
}

}  // namespace vn::art
