/*
 * A small software rasteriser that turns shapes and paints into sprites. A shape is a signed
 * distance function, negative inside, with a box that limits the pixels visited; the combining
 * functions wrap one distance function in another. Fill, FillAtop and Erase all go through Apply,
 * which turns distance into coverage, while pictures go through DrawImageImpl, which copies or
 * resamples them. Both paths blend into one buffer of premultiplied floats, so the order of calls
 * decides what lies on top. ToSprite converts that buffer to packed pixels with straight alpha.
 */
#include "platform/render/art/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vn::art {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Box Expand(Box b, float by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }
Box Join(Box a, Box b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Boxes that do not overlap give an inverted result, with x0 > x1 or y0 > y1.
Box Meet(Box a, Box b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Colour already multiplied by alpha, so that weighted sums do not pull in the colour of
// transparent pixels.
struct Premul {
  float r = 0, g = 0, b = 0, a = 0;
};

Premul Load(uint32_t p) {
  const float a = Alpha(p) / 255.0f;
  return {Red(p) / 255.0f * a, Green(p) / 255.0f * a, Blue(p) / 255.0f * a, a};
}

// Divides the alpha back out. Zero alpha returns early because there is nothing to divide by, and
// adding 0.5 rounds to the nearest byte instead of cutting off.
uint32_t Store(Premul c) {
  if (c.a <= 0.0f) return 0;
  const float inv = 1.0f / c.a;
  auto q = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); };
  return PackRgba(q(c.r * inv), q(c.g * inv), q(c.b * inv), q(c.a));
}

// Pixel centres lie at half coordinates, so x = 0.5 reads pixel 0 alone, while x = 1.25 gives fx =
// 0.75 and mixes a quarter of pixel 0 with three quarters of pixel 1.
Premul Sample(const SpriteImage& img, float x, float y, bool clampEdges = false) {
  // Bilinear in premultiplied space; outside the picture is transparent, or repeats the
  // edge pixels for the pieces of a 9-slice picture, so that the pieces meet without seams.
  const float fx = x - 0.5f;
  const float fy = y - 0.5f;
  // Floor, not a plain cast: for fx = -0.25 the left pixel must be -1 with tx = 0.75, whereas a
  // cast would give 0 and a negative weight.
  const int x0 = static_cast<int>(std::floor(fx));
  const int y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - x0;
  const float ty = fy - y0;
  Premul out;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      int sx = x0 + dx;
      int sy = y0 + dy;
      if (clampEdges) {
        sx = std::clamp(sx, 0, img.width - 1);
        sy = std::clamp(sy, 0, img.height - 1);
      }
      if (sx < 0 || sy < 0 || sx >= img.width || sy >= img.height) continue;
      const float w = (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty);
      const Premul p = Load(img.at(sx, sy));
      out.r += p.r * w;
      out.g += p.g * w;
      out.b += p.b * w;
      out.a += p.a * w;
    }
  }
  return out;
}

// Averages each 2 × 2 block in premultiplied space. A side of one pixel stays at one, and the
// clamped indices then read that pixel twice. Pixels per unit halve too, so the picture keeps its
// size in units.
SpriteImage Halve(const SpriteImage& src) {
  SpriteImage out;
  out.width = std::max(1, src.width / 2);
  out.height = std::max(1, src.height / 2);
  out.pixelsPerUnit = src.pixelsPerUnit / 2;
  out.rgba.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      Premul s;
      for (int k = 0; k < 4; ++k) {
        const int sx = std::min(src.width - 1, x * 2 + (k & 1));
        const int sy = std::min(src.height - 1, y * 2 + (k >> 1));
        const Premul p = Load(src.at(sx, sy));
        s.r += p.r / 4;
        s.g += p.g / 4;
        s.b += p.b / 4;
        s.a += p.a / 4;
      }
      out.rgba[static_cast<size_t>(y) * out.width + x] = Store(s);
    }
  }
  return out;
}

}  // namespace

float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// With y pointing down, positive degrees turn clockwise on screen: (1, 0) turned by 90 becomes (0,
// 1), which is downwards.
Vec2 Rotate(Vec2 v, float degrees) {
  const float c = std::cos(degrees * kDegToRad);
  const float s = std::sin(degrees * kDegToRad);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Color Rgb(int r, int g, int b, float a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
Color Hex(uint32_t rgb, float a) {
  return Rgb(static_cast<int>(rgb >> 16 & 0xff), static_cast<int>(rgb >> 8 & 0xff),
             static_cast<int>(rgb & 0xff), a);
}
// t is not clamped here; Linear and Radial clamp it before they call.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
Color Lighter(Color c, float t) { return Mix(c, {1, 1, 1, c.a}, t); }
Color Darker(Color c, float t) { return Mix(c, {0, 0, 0, c.a}, t); }
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
// Squaring lowers weak channels more than strong ones, so the colour gets richer as it darkens. At
// t = 1 a channel of 1 becomes 0.72 and one of 0.5 becomes 0.18.
Color Deeper(Color c, float t) {
  return Mix(c, {c.r * c.r * 0.72f, c.g * c.g * 0.72f, c.b * c.b * 0.72f, c.a}, t);
}

Shape Circle(Vec2 c, float r) {
  return {[c, r](Vec2 p) { return Length(p - c) - r; }, {c.x - r, c.y - r, c.x + r, c.y + r}};
}

// The distance is an estimate, scaled by the gradient, not exact; Apply's skipping leaves a margin
// for that.
Shape Ellipse(Vec2 c, float rx, float ry) {
  return {[c, rx, ry](Vec2 p) {
            const Vec2 q = p - c;
            const float k0 = Length({q.x / rx, q.y / ry});
            const float k1 = Length({q.x / (rx * rx), q.y / (ry * ry)});
            // At the centre the gradient vanishes and the division below would fail, so the depth
            // is taken as the smaller radius.
            if (k1 <= 1e-6f) return -std::min(rx, ry);
            return k0 * (k0 - 1.0f) / k1;
          },
          {c.x - rx, c.y - ry, c.x + rx, c.y + ry}};
}

// The radius is cut to half the shorter side. The distance is measured to an inner rectangle
// shrunk by r, then reduced by r. For a 10 × 10 square at the origin with radius 2, the point (5,
// 12) has qy = 4, giving 4 - 2 = 2 units outside.
Shape RoundRect(float x, float y, float w, float h, float radius) {
  const Vec2 c{x + w / 2, y + h / 2};
  const Vec2 half{w / 2, h / 2};
  const float r = std::min({radius, w / 2, h / 2});
  return {[c, half, r](Vec2 p) {
            const float qx = std::abs(p.x - c.x) - half.x + r;
            const float qy = std::abs(p.y - c.y) - half.y + r;
            const float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
            return outside + std::min(std::max(qx, qy), 0.0f) - r;
          },
          {x, y, x + w, y + h}};
}

Shape Ring(Vec2 c, float r, float thickness) {
  const float t = thickness / 2;
  return {[c, r, t](Vec2 p) { return std::abs(Length(p - c) - r) - t; },
          {c.x - r - t, c.y - r - t, c.x + r + t, c.y + r + t}};
}

// Needs at least one point, since v[0] seeds both the box and the distance. The outline closes
// itself, and either winding direction works.
Shape Polygon(std::vector<Vec2> v) {
  Box b{v[0].x, v[0].y, v[0].x, v[0].y};
  for (const Vec2& p : v) b = Join(b, {p.x, p.y, p.x, p.y});
  return {[v = std::move(v)](Vec2 p) {
            float d = Dot(p - v[0], p - v[0]);
            float s = 1.0f;
            const size_t n = v.size();
            // Keeps the smallest squared distance to an edge, leaving one square root for the end.
            // The sign flips at each edge crossed by a horizontal ray from p, so an odd number of
            // crossings means inside.
            for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
              const Vec2 e = v[j] - v[i];
              const Vec2 w = p - v[i];
              const float t = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
              const Vec2 q = w - e * t;
              d = std::min(d, Dot(q, q));
              const bool c1 = p.y >= v[i].y;
              const bool c2 = p.y < v[j].y;
              const bool c3 = e.x * w.y > e.y * w.x;
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
          },
          b};
}

// Outer and inner corners alternate, starting straight up at -90 degrees. Five points make ten
// corners, 36 degrees apart.
Shape Star(Vec2 c, float outer, float inner, int points, float rotationDegrees) {
  std::vector<Vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    const float angle = (-90.0f + rotationDegrees + 180.0f * i / points) * kDegToRad;
    const float r = (i % 2 == 0) ? outer : inner;
    v.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
  }
  return Polygon(std::move(v));
}

// h is the nearest place on the segment, from 0 at a to 1 at b. If both ends coincide it stays 0,
// and the shape is a circle.
Shape Capsule(Vec2 a, Vec2 b, float r) {
  return {[a, b, r](Vec2 p) {
            const Vec2 pa = p - a;
            const Vec2 ba = b - a;
            const float len2 = Dot(ba, ba);
            const float h = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
            return Length(pa - ba * h) - r;
          },
          {std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
           std::max(a.y, b.y) + r}};
}

// Angles run clockwise on screen from the positive x axis, so 180 to 360 is the top half. The ends
// are round, and the box is that of the full ring whatever the span.
Shape Arc(Vec2 c, float r, float thickness, float fromDegrees, float toDegrees) {
  const float t = thickness / 2;
  const float a0 = fromDegrees;
  const float span = toDegrees - fromDegrees;
  const Vec2 e0 = c + Vec2{std::cos(a0 * kDegToRad), std::sin(a0 * kDegToRad)} * r;
  const Vec2 e1 = c + Vec2{std::cos(toDegrees * kDegToRad), std::sin(toDegrees * kDegToRad)} * r;
  return {[c, r, t, a0, span, e0, e1](Vec2 p) {
            const Vec2 q = p - c;
            float angle = std::atan2(q.y, q.x) / kDegToRad - a0;
            // Brings the angle, measured from the start, into 0 to 360. For an arc from 180 to
            // 360, the topmost point has atan2 at -90, so -270 becomes 90 and falls within the
            // span of 180.
            angle = std::fmod(std::fmod(angle, 360.0f) + 360.0f, 360.0f);
            if (angle <= span) return std::abs(Length(q) - r) - t;
            return std::min(Length(p - e0), Length(p - e1)) - t;
          },
          {c.x - r - t, c.y - r - t, c.x + r + t, c.y + r + t}};
}

// The nearer shape wins. In this and the next two functions the box is worked out before the
// distance functions are moved into the lambda.
Shape Union(Shape a, Shape b) {
  const Box box = Join(a.bounds, b.bounds);
  return {[a = std::move(a.sdf), b = std::move(b.sdf)](Vec2 p) { return std::min(a(p), b(p)); },
          box};
}

Shape Intersect(Shape a, Shape b) {
  const Box box = Meet(a.bounds, b.bounds);
  return {[a = std::move(a.sdf), b = std::move(b.sdf)](Vec2 p) { return std::max(a(p), b(p)); },
          box};
}

// Negating b swaps its inside and outside. Cutting cannot extend a, so a's box is enough.
Shape Subtract(Shape a, Shape b) {
  const Box box = a.bounds;
  return {[a = std::move(a.sdf), b = std::move(b.sdf)](Vec2 p) { return std::max(a(p), -b(p)); },
          box};
}

// Lowering the distance moves the edge outwards, and a negative amount shrinks the shape.
// Shrinking keeps the old box, which is larger than needed but still covers the shape.
Shape Grow(Shape s, float by) {
  const Box box = Expand(s.bounds, std::max(by, 0.0f));
  return {[f = std::move(s.sdf), by](Vec2 p) { return f(p) - by; }, box};
}

// The band is centred on the edge, with half its thickness on each side.
Shape Outline(Shape s, float thickness) {
  const float t = thickness / 2;
  const Box box = Expand(s.bounds, t);
  return {[f = std::move(s.sdf), t](Vec2 p) { return std::abs(f(p)) - t; }, box};
}

Shape Translate(Shape s, Vec2 by) {
  const Box box{s.bounds.x0 + by.x, s.bounds.y0 + by.y, s.bounds.x1 + by.x, s.bounds.y1 + by.y};
  return {[f = std::move(s.sdf), by](Vec2 p) { return f(p - by); }, box};
}

Shape RotateShape(Shape s, Vec2 pivot, float degrees) {
  // The rotated box is bounded by the circle through the far corner.
  const Box b = s.bounds;
  float r = 0;
  for (Vec2 corner : {Vec2{b.x0, b.y0}, Vec2{b.x1, b.y0}, Vec2{b.x0, b.y1}, Vec2{b.x1, b.y1}}) {
    r = std::max(r, Length(corner - pivot));
  }
  // Turns the query point back by the angle instead of turning the shape, which exists only as a
  // function.
  return {[f = std::move(s.sdf), pivot, degrees](Vec2 p) {
            return f(pivot + Rotate(p - pivot, -degrees));
          },
          {pivot.x - r, pivot.y - r, pivot.x + r, pivot.y + r}};
}

Paint Solid(Color c) {
  return [c](Vec2) { return c; };
}

// Projects p onto the line from p0 to p1 and holds the end colours beyond it. For a vertical
// gradient x has no effect, which is why callers can pass 0. The lower limit on len2 makes
// coinciding points give c0 everywhere.
Paint Linear(Vec2 p0, Color c0, Vec2 p1, Color c1) {
  const Vec2 d = p1 - p0;
  const float len2 = std::max(Dot(d, d), 1e-6f);
  return [=](Vec2 p) { return Mix(c0, c1, Clamp01(Dot(p - p0, d) / len2)); };
}

Paint Radial(Vec2 centre, float radius, Color inner, Color outer) {
  return [=](Vec2 p) { return Mix(inner, outer, Clamp01(Length(p - centre) / radius)); };
}

// The buffer holds four floats per pixel and starts transparent. Its size uses w_ and h_, so they
// must be declared before px_, because members initialise in declaration order.
Canvas::Canvas(float widthUnits, float heightUnits, float pixelsPerUnit)
    : w_(std::max(1, static_cast<int>(std::lround(widthUnits * pixelsPerUnit)))),
      h_(std::max(1, static_cast<int>(std::lround(heightUnits * pixelsPerUnit)))),
      ppu_(pixelsPerUnit),
      px_(static_cast<size_t>(w_) * h_ * 4, 0.0f) {}

void Canvas::Fill(const Shape& shape, const Paint& paint, float softness) {
  Apply(shape, &paint, softness, Mode::Over);
}

void Canvas::FillAtop(const Shape& shape, const Paint& paint, float softness) {
  Apply(shape, &paint, softness, Mode::Atop);
}

void Canvas::Erase(const Shape& shape, float softness) {
  Apply(shape, nullptr, softness, Mode::Erase);
}

// Shared by the three drawing modes. The paint may be null only for Erase, which is handled before
// the paint is called.
void Canvas::Apply(const Shape& shape, const Paint* paint, float softness, Mode mode) {
  // The soft edge is at least one pixel wide, which gives plain antialiasing when softness is 0.
  // It is centred on the outline: with a feather of 4 pixels, a pixel 1 inside gets 0.5 + 1/4 =
  // 0.75 coverage.
  const float featherPx = std::max(1.0f, softness * ppu_);
  const float pad = featherPx / ppu_;
  const Box b = Expand(shape.bounds, pad);
  const int x0 = std::max(0, static_cast<int>(std::floor(b.x0 * ppu_)));
  const int y0 = std::max(0, static_cast<int>(std::floor(b.y0 * ppu_)));
  const int x1 = std::min(w_, static_cast<int>(std::ceil(b.x1 * ppu_)));
  const int y1 = std::min(h_, static_cast<int>(std::ceil(b.y1 * ppu_)));
  const float edgePx = featherPx / 2;
  for (int y = y0; y < y1; ++y) {
    int solidUntil = x0;  // pixels before this one are known to be fully inside
    for (int x = x0; x < x1; ++x) {
      const Vec2 p{(x + 0.5f) / ppu_, (y + 0.5f) / ppu_};
      float cov = 1.0f;
      if (x >= solidUntil) {
        const float dPx = shape.sdf(p) * ppu_;
        // Everything within |d| − edge of this pixel is on the same side of the edge, so
        // the row can skip ahead outside and paint without asking inside. Shapes keep
        // their distances honest to within a little, hence the margin.
        const int run = static_cast<int>((std::abs(dPx) - edgePx) * 0.85f) - 1;
        // The loop's own ++x adds one more step. With dPx = 21 and edgePx = 0.5, run is 17 - 1 =
        // 16, so 16 pixels after this one are skipped.
        if (dPx >= edgePx) {
          x += std::max(0, run);
          continue;
        }
        if (dPx <= -edgePx) {
          solidUntil = x + 1 + std::max(0, run);
        } else {
          cov = Clamp01(0.5f - dPx / featherPx);
        }
      }
      if (cov <= 0.0f) continue;
      float* dst = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
      // All four channels shrink together, which keeps the colour premultiplied.
      if (mode == Mode::Erase) {
        for (int k = 0; k < 4; ++k) dst[k] *= 1.0f - cov;
        continue;
      }
      const Color c = (*paint)(p);
      float sa = Clamp01(c.a) * cov;
      // Paints only where something is already drawn: the new colour is scaled by the existing
      // alpha, and that alpha stays as it was.
      if (mode == Mode::Atop) {
        const float da = dst[3];
        if (da <= 0.0f) continue;
        dst[0] = c.r * sa * da + dst[0] * (1 - sa);
        dst[1] = c.g * sa * da + dst[1] * (1 - sa);
        dst[2] = c.b * sa * da + dst[2] * (1 - sa);
        continue;
      }
      dst[0] = c.r * sa + dst[0] * (1 - sa);
      dst[1] = c.g * sa + dst[1] * (1 - sa);
      dst[2] = c.b * sa + dst[2] * (1 - sa);
      dst[3] = sa + dst[3] * (1 - sa);
    }
  }
}

void Canvas::DrawImage(const SpriteImage& image, Box dst, Color tint, float rotationDegrees) {
  DrawImageImpl(image, dst, tint, rotationDegrees, false);
}

// Resamples by walking the destination pixels and asking where each one falls in the picture.
// Empty pictures and targets under one pixel in either direction draw nothing.
void Canvas::DrawImageImpl(const SpriteImage& image, Box dst, Color tint, float rotationDegrees,
                           bool clampEdges) {
  if (image.width == 0 || image.height == 0) return;
  const float dw = (dst.x1 - dst.x0) * ppu_;
  const float dh = (dst.y1 - dst.y0) * ppu_;
  if (dw < 1 || dh < 1) return;
  // Large reductions first halve the picture so that bilinear sampling does not alias.
  const SpriteImage* src = &image;
  // Declared outside the branch because src may point to it until the end of the function.
  SpriteImage reduced;
  if (dw < image.width * 0.5f || dh < image.height * 0.5f) {
    reduced = Resize(image, std::max(1, static_cast<int>(std::ceil(dw))),
                     std::max(1, static_cast<int>(std::ceil(dh))));
    src = &reduced;
  }
  // A picture drawn at its own size, on whole pixels, turned by whole quarter turns maps
  // pixels onto pixels: copy them instead of resampling.
  const float turn = std::fmod(std::fmod(rotationDegrees, 360.0f) + 360.0f, 360.0f);
  const int quarter = static_cast<int>(turn / 90.0f);
  const float ox = dst.x0 * ppu_;
  const float oy = dst.y0 * ppu_;
  // The size test also means no reduction took place, so the original image can be copied. Quarter
  // turns need a square picture because BlitExact uses one side length for both axes. A rotation
  // of -90 arrives here as turn 270, quarter 3.
  if (turn == 90.0f * quarter && ox == std::floor(ox) && oy == std::floor(oy) &&
      std::abs(dw - image.width) < 1e-3f && std::abs(dh - image.height) < 1e-3f &&
      (quarter == 0 || image.width == image.height)) {
    BlitExact(image, static_cast<int>(ox), static_cast<int>(oy), tint, quarter);
    return;
  }
  const Vec2 centre{(dst.x0 + dst.x1) / 2 * ppu_, (dst.y0 + dst.y1) / 2 * ppu_};
  const float sx = src->width / dw;
  const float sy = src->height / dh;
  // Half the diagonal covers the picture at whatever angle it is turned; the extra pixel leaves
  // room for its soft border.
  const float reach = Length({dw / 2, dh / 2}) + 1;
  const int x0 = std::max(0, static_cast<int>(centre.x - reach));
  const int y0 = std::max(0, static_cast<int>(centre.y - reach));
  const int x1 = std::min(w_, static_cast<int>(centre.x + reach) + 1);
  const int y1 = std::min(h_, static_cast<int>(centre.y + reach) + 1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Turns the pixel back into the picture's unrotated frame, measured from the box centre.
      const Vec2 local = Rotate(Vec2{x + 0.5f, y + 0.5f} - centre, -rotationDegrees);
      const float u = (local.x + dw / 2) * sx;
      const float v = (local.y + dh / 2) * sy;
      if (u < -1 || v < -1 || u > src->width + 1 || v > src->height + 1) continue;
      // Clamped sampling would repeat the edge pixels past the picture, so each piece stops at its
      // own border. The half-open test gives a pixel centre on a shared border to one piece only.
      if (clampEdges && (u < 0 || v < 0 || u >= src->width || v >= src->height)) continue;
      const Premul s = Sample(*src, u, v, clampEdges);
      const float sa = s.a * tint.a;
      if (sa <= 0.0f) continue;
      float* d = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
      // The sample already carries its own alpha, so only the tint's colour and alpha are
      // multiplied in.
      d[0] = s.r * tint.r * tint.a + d[0] * (1 - sa);
      d[1] = s.g * tint.g * tint.a + d[1] * (1 - sa);
      d[2] = s.b * tint.b * tint.a + d[2] * (1 - sa);
      d[3] = sa + d[3] * (1 - sa);
    }
  }
}

// Sends each source pixel to its target without filtering, so the result stays sharp. With n = 4,
// one turn takes (1, 0) to (3, 1). More than zero turns require a square picture.
void Canvas::BlitExact(const SpriteImage& image, int ox, int oy, Color tint, int quarterTurns) {
  const int n = image.width;
  for (int sy = 0; sy < image.height; ++sy) {
    for (int sx = 0; sx < image.width; ++sx) {
      const uint32_t src = image.rgba[static_cast<size_t>(sy) * n + sx];
      if (Alpha(src) == 0) continue;
      // Clockwise quarter turns on screen (y down) of a square picture: (x, y) → (n − 1 − y, x).
      int x = sx, y = sy;
      for (int q = 0; q < quarterTurns; ++q) {
        const int t = x;
        x = n - 1 - y;
        y = t;
      }
      x += ox;
      y += oy;
      // Clipping comes after the turn and the offset, since only then is the target pixel known.
      if (x < 0 || y < 0 || x >= w_ || y >= h_) continue;
      const Premul s = Load(src);
      const float sa = s.a * tint.a;
      float* d = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
      d[0] = s.r * tint.r * tint.a + d[0] * (1 - sa);
      d[1] = s.g * tint.g * tint.a + d[1] * (1 - sa);
      d[2] = s.b * tint.b * tint.a + d[2] * (1 - sa);
      d[3] = sa + d[3] * (1 - sa);
    }
  }
}

void Canvas::DrawSprite(const SpriteImage& image, Vec2 centre, float scale, Color tint,
                        float rotationDegrees) {
  const float hw = image.canvasWidth() * scale / 2;
  const float hh = image.canvasHeight() * scale / 2;
  DrawImage(image, {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh}, tint,
            rotationDegrees);
}

// Corners keep their natural size, edges stretch along one direction and the middle stretches in
// both.
void Canvas::DrawNineSlice(const SpriteImage& image, Box dst, Color tint) {
  if (!image.sliced()) {
    DrawImage(image, dst, tint);
    return;
  }
  // Cuts in source pixels here, and the matching cuts in canvas units below. A left slice of 10
  // pixels at 2 pixels per unit takes 5 units, so with equal slices on the right a target from 0
  // to 50 is cut at 0, 5, 45 and 50.
  const int sx[4] = {0, image.sliceLeft, image.width - image.sliceRight, image.width};
  const int sy[4] = {0, image.sliceTop, image.height - image.sliceBottom, image.height};
  const float u = 1.0f / image.pixelsPerUnit;
  const float dx[4] = {dst.x0, dst.x0 + image.sliceLeft * u, dst.x1 - image.sliceRight * u, dst.x1};
  const float dy[4] = {dst.y0, dst.y0 + image.sliceTop * u, dst.y1 - image.sliceBottom * u, dst.y1};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const int w = sx[i + 1] - sx[i];
      const int h = sy[j + 1] - sy[j];
      // Slices that meet leave no source pixels between them, and a target too small for both
      // borders leaves no room for the middle; such pieces are skipped.
      if (w <= 0 || h <= 0 || dx[i + 1] <= dx[i] || dy[j + 1] <= dy[j]) continue;
      // Each piece becomes a picture of its own so that clamped sampling stops at the slice and
      // does not blend in pixels from its neighbour.
      SpriteImage part;
      part.width = w;
      part.height = h;
      part.pixelsPerUnit = image.pixelsPerUnit;
      part.rgba.resize(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          part.rgba[static_cast<size_t>(y) * w + x] = image.at(sx[i] + x, sy[j] + y);
        }
      }
      DrawImageImpl(part, {dx[i], dy[j], dx[i + 1], dy[j + 1]}, tint, 0, true);
    }
  }
}

// Leaves the canvas unchanged, so drawing can go on afterwards.
SpriteImage Canvas::ToSprite() const {
  SpriteImage out;
  out.width = w_;
  out.height = h_;
  out.pixelsPerUnit = ppu_;
  out.rgba.resize(static_cast<size_t>(w_) * h_);
  for (size_t i = 0; i < out.rgba.size(); ++i) {
    out.rgba[i] = Store({px_[i * 4], px_[i * 4 + 1], px_[i * 4 + 2], px_[i * 4 + 3]});
  }
  return out;
}

// Halves while both sides are at least twice the target, then samples once for the exact size: 100
// to 30 goes through 50. Both w and h must be at least 1, because Halve never goes below one pixel
// and the loop relies on that to end.
SpriteImage Resize(const SpriteImage& src, int w, int h) {
  SpriteImage cur = src;
  while (cur.width >= w * 2 && cur.height >= h * 2) cur = Halve(cur);
  SpriteImage out;
  out.width = w;
  out.height = h;
  // Scaled by the change in width, measured from the original src and not from the halved copy.
  out.pixelsPerUnit = src.pixelsPerUnit * static_cast<float>(w) / static_cast<float>(src.width);
  out.rgba.resize(static_cast<size_t>(w) * h);
  const float sx = static_cast<float>(cur.width) / w;
  const float sy = static_cast<float>(cur.height) / h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      out.rgba[static_cast<size_t>(y) * w + x] =
          Store(Sample(cur, (x + 0.5f) * sx, (y + 0.5f) * sy));
    }
  }
  return out;
}

}  // namespace vn::art
