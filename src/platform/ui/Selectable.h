#pragma once
// What buttons, toggles, input fields and sliders share: an interactable state, and a tap
// that is refused when the control is inactive or not interactable.

#include "platform/engine/GameObject.h"

namespace vn {

class Selectable : public Component {
 public:
  bool interactable = true;
  // Whether a tap would reach it now.
  bool CanBeTapped() const { return interactable && isActiveAndEnabled(); }
  // A tap as the player makes it; false when refused.
  virtual bool Tap() = 0;
};

}  // namespace vn
