#pragma once
// A push button: a tap runs its click listeners while it is interactable.

#include <string>

#include "platform/ui/Audio.h"
#include "platform/ui/Event.h"
#include "platform/ui/Selectable.h"

namespace vn {

class Button : public Selectable {
 public:
  UiEvent<> onClick;
  // Played on every accepted tap; empty for a silent button.
  std::string clickSound = "button_click";
  bool Tap() override {
    if (!CanBeTapped()) return false;
    Audio::PlayOneShot(clickSound);
    onClick.Invoke();
    return true;
  }
};

}  // namespace vn
