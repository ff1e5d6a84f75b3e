#pragma once
// The menu's entries to online play and the wallet: the coin-stake screen for two or four
// seats or a private room, the free match against the computer, the cash-stake screen, the
// top-up and withdrawal windows, and the coin and cash balance labels.

#include "platform/engine/GameObject.h"

namespace vn {

// Builds the screens and windows hidden under `canvas`, the entry buttons and balance labels
// on `menu`, and reads the coin balance from the wallet once.
void BuildBetMenu(GameObject* canvas, GameObject* menu);

}  // namespace vn
