#pragma once
// The main menu: sets the menu up each time the menu scene starts and carries the operations
// behind its buttons (game modes, tournaments, offline play, rewarded video, rate prompt,
// nickname change, switching user). Its windows open through MenuWindows.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
  void ShowRewardedAd();
  // The rate prompt's rate action: the game's store page, and the prompt never again.
  void QuitApp();
  void showChangeDialog();
  // Applies the nickname typed in `inputNewName`.
  void changeUserName();
  // Signs out: the login screen next, with nothing of this player left on the device.
  void switchUser();

  static constexpr std::string_view kGamesPlayedKey = "GamesPlayed";
  static constexpr std::string_view kGameRatedKey = "GameRated";
  static constexpr std::string_view kGuestPlayerNameKey = "GuestPlayerName";
  // The rate prompt opens when the device's match counter is a multiple of this.
  static constexpr int kRatePromptEvery = 8;
  static constexpr std::string_view kTooShortMessage = "Type a nickname first";
  static constexpr std::string_view kUnusableNameMessage = "That nickname cannot be used";
  // Coins the developer coin code grants.
  static constexpr int32_t kDeveloperCoins = 1000000;

 private:
  static void Show(const Handle<GameObject>& window);
};

}  // namespace vn
