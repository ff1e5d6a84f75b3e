// Each window of the main menu is added here with one line under its own heading, so that
// every screen keeps its own place in the list.

#include "scenes/MenuWindowList.h"

#include "accounts/PlayFabManager.h"

#include "menus/ChatShopWindow.h"
#include "menus/EditProfile.h"
#include "menus/FortuneWheelPrefab.h"
#include "menus/FriendsMenu.h"
#include "menus/GameConfiguration.h"
#include "menus/MenuServices.h"
#include "menus/MenuWindows.h"
#include "menus/MyMatchesWindow.h"
#include "menus/SettingsWindowController.h"
#include "menus/TopUpWindow.h"
#include "menus/TournamentScreens.h"
#include "menus/WithdrawalWindow.h"
#include "table/ReplayTable.h"

namespace vn::scenes {

void AddMenuWindows() {
  using menus::AddMenuWindow;
  using menus::WindowKind;
  namespace window = menus::window;

  // Settings.
  AddMenuWindow(window::kSettings, BuildSettingsWindow);

  // Coin, cash and free-match configuration screens; top-up and withdrawal.
  AddMenuWindow(window::kCoinConfiguration, BuildGameConfigurationScreen);
  AddMenuWindow(window::kCashConfiguration, BuildGameCashConfigurationScreen);
  AddMenuWindow(window::kVsComputer, BuildVsComputerScreen);
  AddMenuWindow(window::kTopUp, BuildTopUpWindow);
  AddMenuWindow(window::kWithdrawal, BuildWithdrawalWindow);

  // Friends.
  AddMenuWindow(window::kFriends, BuildFriendsWindow);
  AddMenuWindow(EditProfileController::kWindowName, BuildEditProfileWindow);

  // Tournaments.
  AddMenuWindow(window::kTournaments, [](GameObject* canvas) {
    return BuildTournamentWindow(canvas, menus::menuWallet());
  });

  // Fortune wheel.
  AddMenuWindow(window::kFortuneWheel, BuildFortuneWheelWindow);

  // Chat phrases and emoji shop.
  AddMenuWindow(window::kShop, BuildShopWindow);

  // My matches.
  AddMenuWindow(window::kMyMatches, [](GameObject* canvas) {
    return BuildMyMatchesWindow(canvas, [](const std::string& record) {
      GameManager& gm = GameManager::Instance();
      const PlayFabManager* m = gm.playfabManager.get();
      return StartReplay(record, m ? m->PlayFabId : std::string(), gm);
    });
  });
}

}  // namespace vn::scenes
