#pragma once
// A text label drawn in its object's rectangle.

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

namespace vn {

class Text : public Component {
 public:
  enum class Align { Left, Center, Right };
  enum class VAlign { Top, Middle, Bottom };

  Text() = default;
  explicit Text(std::string text, float fontSize = 24, Color color = Color::White())
      : text(std::move(text)), fontSize(fontSize), color(color) {}

  std::string text;
  float fontSize = 24;  // canvas units
  Color color = Color::White();
  Align align = Align::Center;
  VAlign valign = VAlign::Middle;
  bool bold = false;
  bool wrap = true;
  // Shrinks the font until the text fits its rectangle.
  bool bestFit = false;
  bool outline = false;
};

}  // namespace vn
