/*
 * Switches a toggle with its graphic and lets a group turn its other toggles off.
 */
#include "platform/ui/Toggle.h"

namespace vn {

void Toggle::ShowGraphic() {
  if (auto* g = graphic.get()) g->SetActive(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
  if (isOn_ == on) return;
  isOn_ = on;
  ShowGraphic();
  // The others switch off, and their listeners run, before this toggle's own; switching off never
  // calls back into the group.
  if (on && group) group->NotifyOn(this);
  onValueChanged.Invoke(on);
}

bool Toggle::Tap() {
  if (!CanBeTapped()) return false;
  if (group && isOn_ && !group->allowSwitchOff) return true;  // a radio stays on
  SetIsOn(!isOn_);
  return true;
}

void ToggleGroup::Register(Toggle* t) {
  t->group = this;
  toggles_.emplace_back(t);
}

void ToggleGroup::NotifyOn(Toggle* on) {
  for (auto& h : toggles_)
    if (Toggle* t = h.get(); t && t != on && t->isOn()) t->SetIsOn(false);
}

}  // namespace vn
