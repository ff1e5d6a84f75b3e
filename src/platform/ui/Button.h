#pragma once
// A push button: a tap runs its click listeners while it is interactable.

#include "platform/ui/Event.h"
#include "platform/ui/Selectable.h"

namespace vn {

class Button : public Selectable {
 public:
  UiEvent<> onClick;
  bool Tap() override {
    if (!CanBeTapped()) return false;
    onClick.Invoke();
    return true;
  }
};

}  // namespace vn
