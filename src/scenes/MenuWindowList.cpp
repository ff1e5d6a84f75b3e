// Each window of the main menu is added here with one line under its own heading, so that
// every screen keeps its own place in the list.

#include "scenes/MenuWindowList.h"

#include "menus/MenuWindows.h"
#include "menus/SettingsWindowController.h"

namespace vn::scenes {

void AddMenuWindows() {
  using menus::AddMenuWindow;
  using menus::WindowKind;
  namespace window = menus::window;

  // Settings.
  AddMenuWindow(window::kSettings, BuildSettingsWindow);

  // Coin, cash and free-match configuration screens; top-up and withdrawal.

  // Friends.

  // Tournaments.

  // Fortune wheel.

  // Chat phrases and emoji shop.

  // My matches.
}

}  // namespace vn::scenes
