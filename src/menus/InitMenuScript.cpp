#include "menus/InitMenuScript.h"

#include "accounts/FacebookManager.h"
#include "accounts/PlayFabManager.h"
#include "foundation/GameManager.h"
#include "foundation/StaticStrings.h"
#include "menus/MenuWindows.h"
#include "platform/engine/Debug.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

void SetActive(const Handle<GameObject>& o, bool active) {
  if (GameObject* g = o.get()) g->SetActive(active);
}

void SetText(const Handle<GameObject>& o, const std::string& text) {
  if (GameObject* g = o.get())
    if (auto* t = g->GetComponent<Text>()) t->text = text;
}

}  // namespace

void InitMenuScript::Show(const Handle<GameObject>& window) {
  GameObject* w = window.get();
  if (!w) return;
  if (!menus::OpenMenuWindow(w->name())) w->SetActive(true);
}

void InitMenuScript::Start() {
  GameManager& gm = GameManager::Instance();
  SetText(FacebookLinkReward, "+ " + std::to_string(StaticStrings::CoinsForLinkToFacebook));
  if (!StaticStrings::isFourPlayerModeEnabled) SetActive(FourPlayerMenuButton, false);
  gm.FacebookLinkButton = FacebookLinkButton;
  gm.dialog = dialog;
  gm.matchPlayerObject = matchPlayer;
  gm.backButtonMatchPlayers = backButtonMatchPlayers;
  SetText(videoRewardText, "+" + std::to_string(StaticStrings::rewardForVideoAd));
  gm.initMenuScript = Handle<InitMenuScript>(this);
  if (StaticStrings::hideCoinsTabInShop) SetActive(coinsTab, false);
  SetText(rewardDialogText,
          "1 Video = " + std::to_string(StaticStrings::rewardForVideoAd) + " Coins");
}

void InitMenuScript::ShowGameConfiguration(int index) {
  GameManager& gm = GameManager::Instance();
  switch (index) {
    case 0:
      gm.type = MyGameType::TwoPlayer;
      Show(GameConfigurationScreen);
      break;
    case 2:
      gm.type = MyGameType::Private;
      Show(GameConfigurationScreen);
      break;
    case 1:
      gm.offlineMode = true;
      gm.roomOwner = true;
      Show(GameOfflineConfigurationScreen);
      break;
    default:
      break;
  }
}

void InitMenuScript::ShowTournamentScreen() { Show(TournamentScreen); }

void InitMenuScript::showSelectTableScene(bool) {
  SetActive(menuCanvas, false);
  SetActive(gameTitle, false);
  Show(GameConfigurationScreen);
}

void InitMenuScript::backToMenuFromTableSelect() {
  GameManager::Instance().offlineMode = false;
  if (GameObject* t = tablesCanvas.get()) {
    if (!menus::CloseMenuWindow(t->name())) t->SetActive(false);
  }
  SetActive(menuCanvas, true);
  SetActive(gameTitle, true);
}

void InitMenuScript::playOffline() {
  GameManager& gm = GameManager::Instance();
  gm.offlineMode = true;
  gm.roomOwner = true;
  Show(GameOfflineConfigurationScreen);
}

void InitMenuScript::showOfflineConfigScreen() { Show(GameOfflineConfigurationScreen); }

void InitMenuScript::playVsComputer() {
  GameManager& gm = GameManager::Instance();
  gm.offlineMode = true;
  gm.roomOwner = true;
  showVsComputerScene(false);
}

void InitMenuScript::showVsComputerScene(bool) { Show(vsComputerCanvas); }

void InitMenuScript::startQuickGame() {
  // A match against the computer is an online room with bots: the player's turn timer must
  // run as in any online match, so the offline flag of the menu does not travel into it.
  GameManager& gm = GameManager::Instance();
  gm.offlineMode = false;
  gm.JoinedByID = false;
  if (showMatchPlayers) showMatchPlayers();
  if (PlayFabManager* m = gm.playfabManager.get()) {
    m->JoinRoomAndStartGame();
  } else {
    Debug::LogError("No online services: the match search did not start");
  }
}

void InitMenuScript::startQuickGameTableNumer(int, int32_t fee) {
  GameManager::Instance().payoutCoins = fee;
  startQuickGame();
}

void InitMenuScript::showFacebookFriends() {
  // The list is read afresh from the backend each time; the window opens with it.
  if (PlayFabManager* manager = GameManager::Instance().playfabManager.get();
      manager && GameManager::Instance().facebookFriendsMenu) {
    manager->GetPlayfabFriends();
    return;
  }
  if (GameObject* f = fbFriendsMenu.get()) {
    if (!menus::OpenMenuWindow(f->name())) f->SetActive(true);
  }
}

void InitMenuScript::LinkToFacebook() {
  if (FacebookManager* fb = GameManager::Instance().facebookManager.get()) fb->FBLinkAccount();
}

}  // namespace vn
