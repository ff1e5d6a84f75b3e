#pragma once
// The main menu: sets the menu up each time the menu scene starts and carries the operations
// behind its buttons (game modes, tournaments, offline play, rewarded video, rate prompt,
// nickname change, switching user). Its windows open through MenuWindows.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class InitMenuScript : public Component {
 public:
  Handle<GameObject> rateWindow, FacebookLinkReward, rewardDialogText, videoRewardText,
      FacebookLinkButton, playerName, playerAvatar, fbFriendsMenu, matchPlayer,
      backButtonMatchPlayers, MatchPlayersCanvas, menuCanvas, tablesCanvas, vsComputerCanvas,
      gameTitle, changeDialog, inputNewName, tooShortText, coinsText, cashText, coinsTextShop,
      coinsTab, dialog, GameConfigurationScreen, FourPlayerMenuButton, TournamentScreen,
      GameOfflineConfigurationScreen;
  // Shows the matchmaking screen with the player's avatar and name (the scene sets it).
  std::function<void()> showMatchPlayers;

  void Start() override;

  // 0: two-seat coin matches, 1: offline play, 2: a private room; any other index: nothing.
  void ShowGameConfiguration(int index);
  void ShowTournamentScreen();
  void showSelectTableScene(bool challengeFriend);
  void backToMenuFromTableSelect();
  void playOffline();
  void showOfflineConfigScreen();
  void playVsComputer();
  void showVsComputerScene(bool challengeFriend);
  // Random matchmaking with the current choices of GameManager.
  void startQuickGame();
  void startQuickGameTableNumer(int tableNumer, int32_t fee);
  void showFacebookFriends();
  void LinkToFacebook();

 private:
  static void Show(const Handle<GameObject>& window);
};

}  // namespace vn
