#pragma once
// The table's scene objects as a prefab: background, board with pawns, four avatar panels
// with dice (and turn timers online), prize display, leave button, finish window and player
// information window. Names are listed in docs/automation.md.
#include "board/BoardPrefab.h"
#include "table/GameGUIController.h"

namespace vn {

// Builds everything under `canvas` and answers the table controller (its fields set, its
// set-up still to run when the scene starts).
GameGUIController* BuildTable(GameObject* canvas, TableKind kind);

}  // namespace vn
