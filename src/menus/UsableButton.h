#pragma once
// A button of the menu's screens that is usable or not, and looks it: an unusable one is
// drawn dimmed.

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace vn::menus {

inline void SetUsable(Button* button, bool usable) {
  if (!button) return;
  button->interactable = usable;
  if (auto* image = button->gameObject()->GetComponent<Image>())
    image->color = usable ? Color::White() : Color{1, 1, 1, 0.45f};
}

}  // namespace vn::menus
