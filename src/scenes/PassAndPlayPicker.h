#pragma once
// The pass-and-play picker: seats and mode for a match on this device, then PLAY. It stands
// on the login screen and on the menu.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"

namespace vn::scenes {

// Builds the picker's heading, "Seats" and "Mode" rows and "PlayButton" on `canvas`, centred
// about `y`; answers the button's object.
GameObject* BuildPassAndPlayPicker(GameObject* canvas, float y);

// A row of choices of which exactly one is on; `onPick` gets the index of the one chosen.
void ChoiceRow(GameObject* parent, const std::string& name, float y,
               const std::vector<std::string>& names, const std::vector<std::string>& labels,
               int chosen, std::function<void(int)> onPick);

}  // namespace vn::scenes
