/*
 * Supplies the vector, colour and affine arithmetic used for layout. Transforms are composed with
 * operator*, applied to points with Apply, and undone with Inverse to bring a canvas point back
 * into local space. Equality on these types compares floats exactly.
 */
#pragma once
// Small value types for positions, sizes, scales and colours on the 2D canvas.

#include <cmath>
#include <cstdint>
#include <optional>

namespace vn {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr bool operator==(const Vec2&) const = default;
  // t is not clamped, so values outside 0..1 extrapolate along the line.
  static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr bool operator==(const Vec3&) const = default;
};

// Colour with float channels 0..1, as scene objects are tinted.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  // Channels are divided by 255 and not clamped: 255 gives 1 and 51 gives 0.2.
  static constexpr Color FromRgb(int r, int g, int b, int a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The right-hand transform acts first: Translate({10, 0}) * Scale(2, 2) takes (1, 0) to (2, 0)
  // and then to (12, 0).
  constexpr Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b,        b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d,        a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  static Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Positive angles turn +x towards +y, so 90 degrees takes (1, 0) to about (0, 1).
  static Affine2 Rotate(float degrees) {
    const float r = degrees * 3.14159265358979f / 180.f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
  std::optional<Affine2> Inverse() const;
  // The length of the transformed x unit vector, so it is never negative and a mirrored axis does
  // not show.
  float ScaleX() const { return std::sqrt(a * a + b * b); }
  float ScaleY() const { return std::sqrt(c * c + d * d); }
  // Measured from the transformed x axis, so a negative x scale reads as a half turn.
  float RotationDegrees() const { return std::atan2(b, a) * 180.f / 3.14159265358979f; }
};

}  // namespace vn

namespace vn {
// Gives nullopt when the determinant is nearly zero, as with a scale of 0, because the plane then
// collapses and cannot be mapped back. For scale 2 with tx = 10, ia is 0.5 and the new tx is -5,
// so 12 maps back to 1.
inline std::optional<Affine2> Affine2::Inverse() const {
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return std::nullopt;
  const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return Affine2{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}
}  // namespace vn
