#pragma once
// An on/off switch. Toggles in one group behave as radio buttons: one is on.

#include <vector>

#include "platform/engine/Handle.h"
#include "platform/ui/Event.h"
#include "platform/ui/Selectable.h"

namespace vn {

class ToggleGroup;

class Toggle : public Selectable {
 public:
  UiEvent<bool> onValueChanged;
  // The picture shown while on (a child object), switched with the value.
  Handle<GameObject> graphic;
  ToggleGroup* group = nullptr;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  bool Tap() override;

 private:
  void ShowGraphic();
  bool isOn_ = false;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  void Register(Toggle* t);
  void NotifyOn(Toggle* on);
  const std::vector<Handle<Toggle>>& toggles() const { return toggles_; }

 private:
  std::vector<Handle<Toggle>> toggles_;
};

}  // namespace vn
