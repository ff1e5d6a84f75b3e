/*
 * Clamps and optionally rounds a slider's value, and runs listeners when the result differs from
 * the stored one.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace vn {

float Slider::Clamp(float v) const {
  v = std::clamp(v, minValue, maxValue);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

void Slider::SetValue(float v) {
  const float c = Clamp(v);
  if (c == value_) return;
  value_ = c;
  onValueChanged.Invoke(value_);
}

bool Slider::TapAt(float fraction) {
  if (!CanBeTapped()) return false;
  // For a range of 10 to 20, a fraction of 0.25 gives 12.5.
  SetValue(minValue + (maxValue - minValue) * std::clamp(fraction, 0.f, 1.f));
  return true;
}

}  // namespace vn
