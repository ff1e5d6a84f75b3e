#pragma once
// The pass-and-play picker: seats and mode for a match on this device, then PLAY. It stands
// on the login screen and on the menu.

#include "platform/engine/GameObject.h"

namespace vn::scenes {

// Builds the picker's heading, "Seats" and "Mode" rows and "PlayButton" on `canvas`, centred
// about `y`; answers the button's object.
GameObject* BuildPassAndPlayPicker(GameObject* canvas, float y);

}  // namespace vn::scenes
