#pragma once
// The windows the main menu builds, each added by name (MenuWindows.h).

namespace vn::scenes {

// Adds every window of the menu; a window added under a stand-in's name replaces it.
void AddMenuWindows();

}  // namespace vn::scenes
