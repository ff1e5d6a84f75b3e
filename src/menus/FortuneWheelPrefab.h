#pragma once
// The fortune wheel window as a prefab: the wheel with its eight sector labels and pointer,
// the wheel's coin counter with its "+N" / "-N", the countdown to the next free spin, the
// free and paid spin buttons. Paths are listed in docs/automation.md.
#include <string_view>

#include "menus/FortuneWheelManager.h"

namespace vn {

inline constexpr std::string_view kFortuneWheelWindowName = "FortuneWheelWindow";

// The sectors in wheel order: label, weight in the draw, coins granted.
struct WheelSectorLayout {
  const char* label;
  int probability;
  int coins;
};
inline constexpr WheelSectorLayout kWheelSectors[] = {
    {"100", 220, 100}, {"500", 120, 500},  {"250", 180, 250}, {"1000", 60, 1000},
    {"150", 200, 150}, {"2500", 20, 2500}, {"300", 160, 300}, {"750", 40, 750},
};
// One free spin a day; a paid spin costs the manager's default.
inline constexpr int kWheelFreeTurnHours = 24;

// Builds the window under `canvas`, hidden, and answers its root (named
// kFortuneWheelWindowName, with the panel "Window"). `close` runs on its close button.
GameObject* BuildFortuneWheelWindow(GameObject* canvas);

}  // namespace vn
