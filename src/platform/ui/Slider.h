#pragma once
// A value between a minimum and a maximum, with a change listener.

#include "platform/ui/Event.h"
#include "platform/ui/Selectable.h"

namespace vn {

class Slider : public Selectable {
 public:
  UiEvent<float> onValueChanged;
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // A tap at a fraction 0..1 along the bar.
  bool TapAt(float fraction);
  bool Tap() override { return CanBeTapped(); }

 private:
  float Clamp(float v) const;
  float value_ = 0;
};

}  // namespace vn
