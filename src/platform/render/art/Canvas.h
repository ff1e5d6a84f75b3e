#pragma once
// A small anti-aliased rasteriser for the game's own pictures: shapes are signed distance
// functions in canvas units (origin top-left, y down), painted with solid colours or
// gradients into a premultiplied float buffer, then packed into a SpriteImage.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/render/art/SpriteImage.h"

namespace vn::art {

struct Vec2 {
  float x = 0;
  float y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
float Length(Vec2 v);
float Dot(Vec2 a, Vec2 b);
Vec2 Rotate(Vec2 v, float degrees);

// Straight colour, components 0..1.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
};
Color Rgb(int r, int g, int b, float a = 1.0f);
Color Hex(uint32_t rgb, float a = 1.0f);
Color Mix(Color a, Color b, float t);
Color Lighter(Color c, float t);  // towards white
Color Darker(Color c, float t);   // towards black
Color WithAlpha(Color c, float a);
// Towards a deeper, more saturated shade of the same hue (yellow deepens to amber, not olive).
Color Deeper(Color c, float t);

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

using Sdf = std::function<float(Vec2)>;

// A region: its signed distance (negative inside, in units) and a box that holds it.
struct Shape {
  Sdf sdf;
  Box bounds;
};

Shape Circle(Vec2 centre, float radius);
Shape Ellipse(Vec2 centre, float rx, float ry);
Shape RoundRect(float x, float y, float w, float h, float radius);
Shape Ring(Vec2 centre, float radius, float thickness);
Shape Polygon(std::vector<Vec2> points);
Shape Star(Vec2 centre, float outer, float inner, int points, float rotationDegrees = 0);
Shape Capsule(Vec2 a, Vec2 b, float radius);
// A stroke along a circle between two angles (degrees, 0 = right, clockwise on screen).
Shape Arc(Vec2 centre, float radius, float thickness, float fromDegrees, float toDegrees);
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Grow(Shape s, float by);            // positive grows and rounds, negative shrinks
Shape Outline(Shape s, float thickness);  // a band of that width centred on the edge
Shape Translate(Shape s, Vec2 by);
Shape RotateShape(Shape s, Vec2 pivot, float degrees);

using Paint = std::function<Color(Vec2)>;
Paint Solid(Color c);
Paint Linear(Vec2 p0, Color c0, Vec2 p1, Color c1);
Paint Radial(Vec2 centre, float radius, Color inner, Color outer);

class Canvas {
 public:
  // Canvas of w × h units drawn at pixelsPerUnit pixels per unit.
  Canvas(float widthUnits, float heightUnits, float pixelsPerUnit = 2.0f);

  int pixelWidth() const { return w_; }
  int pixelHeight() const { return h_; }
  float scale() const { return ppu_; }
  float width() const { return w_ / ppu_; }
  float height() const { return h_ / ppu_; }

  // Paints a shape over what is there; softness (units) widens the edge for glows and shadows.
  void Fill(const Shape& shape, const Paint& paint, float softness = 0.0f);
  void Fill(const Shape& shape, Color c, float softness = 0.0f) { Fill(shape, Solid(c), softness); }
  // Paints only where the canvas already has paint (keeps its alpha): shading and highlights.
  void FillAtop(const Shape& shape, const Paint& paint, float softness = 0.0f);
  // Removes paint inside the shape.
  void Erase(const Shape& shape, float softness = 0.0f);
  // Draws a picture into the box (units), bilinear, multiplied by tint, turned about the box
  // centre by rotationDegrees (clockwise on screen).
  void DrawImage(const SpriteImage& image, Box dst, Color tint = {1, 1, 1, 1},
                 float rotationDegrees = 0.0f);
  // Draws a picture centred at a point with its own canvas size times scale.
  void DrawSprite(const SpriteImage& image, Vec2 centre, float scale = 1.0f,
                  Color tint = {1, 1, 1, 1}, float rotationDegrees = 0.0f);

  // Draws a 9-slice picture stretched over the box: corners keep their size, edges stretch
  // along one axis, the middle along both. A picture without slices is simply stretched.
  void DrawNineSlice(const SpriteImage& image, Box dst, Color tint = {1, 1, 1, 1});

  SpriteImage ToSprite() const;

 private:
  enum class Mode { Over, Atop, Erase };
  void Apply(const Shape& shape, const Paint* paint, float softness, Mode mode);
  void DrawImageImpl(const SpriteImage& image, Box dst, Color tint, float rotationDegrees,
                     bool clampEdges);
  // A picture at its own pixel size, at a whole-pixel offset, turned by quarter turns.
  void BlitExact(const SpriteImage& image, int ox, int oy, Color tint, int quarterTurns);

  int w_;
  int h_;
  float ppu_;
  std::vector<float> px_;  // premultiplied RGBA
};

// Halves a picture repeatedly and then resamples it to exactly w × h pixels (area-averaged),
// for thumbnails and for emoji taken from the fixed-size font bitmaps.
SpriteImage Resize(const SpriteImage& src, int w, int h);

}  // namespace vn::art
