#pragma once
// A picture drawn in its object's rectangle: a sprite by name (or a plain tinted rectangle
// when the name is empty), a colour that tints it, and a fill amount for timers and bars.

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

namespace vn {

class Image : public Component {
 public:
  enum class FillMethod { None, Horizontal, Vertical, Radial360 };

  Image() = default;
  explicit Image(std::string sprite, Color color = Color::White())
      : sprite(std::move(sprite)), color(color) {}

  std::string sprite;  // empty: a plain rectangle of `color`
  Color color = Color::White();
  FillMethod fillMethod = FillMethod::None;
  float fillAmount() const { return fillAmount_; }
  // The fill is kept within 0..1.
  void SetFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }
  bool preserveAspect = false;
  // Whether taps on this picture are caught (a tap goes to the topmost catching object).
  bool raycastTarget = true;
  // Rounded-corner radius for plain rectangles, in canvas units.
  float cornerRadius = 0;

 private:
  float fillAmount_ = 1;
};

}  // namespace vn
