/*
 * Prepares the main menu when its scene starts and carries out what its buttons ask for. `Start`
 * fills the labels from `GameManager` and the preferences, and hands this scene's objects to
 * `GameManager` so that other code can reach them. The play operations first write their choices
 * into `GameManager`, then open a screen or begin matchmaking, so the flags must be set before the
 * call that follows them. Account operations go through the backend client and the managers, whose
 * answers may arrive after this menu is gone.
 */
#include "menus/InitMenuScript.h"

#include <limits>

#include "accounts/AccountLimits.h"
#include "accounts/FacebookManager.h"
#include "accounts/Invitation.h"
#include "accounts/LoginKeys.h"
#include "accounts/PlayFabManager.h"
#include "accounts/PlayerDataService.h"
#include "foundation/GameManager.h"
#include "foundation/MyPlayerData.h"
#include "foundation/StaticStrings.h"
#include "menus/AdsManager.h"
#include "menus/ClearPlayerPrefs.h"
#include "menus/MenuWindows.h"
#include "menus/SettingsWindowController.h"
#include "platform/engine/Debug.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/services/SystemBrowser.h"
#include "platform/store/Device.h"
#include "platform/ui/Audio.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace vn {
namespace {

// Scene objects are optional: an unset or destroyed one is passed over, so callers need no checks
// of their own.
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
  // The window system is asked first, by the object's name; a window it does not open is simply
  // activated.
  if (!menus::OpenMenuWindow(w->name())) w->SetActive(true);
}

void InitMenuScript::Start() {
  GameManager& gm = GameManager::Instance();
  Audio::SetVolume(SettingsWindowController::VolumeFromPrefs());
  SetText(FacebookLinkReward, "+ " + std::to_string(StaticStrings::CoinsForLinkToFacebook));
  if (!StaticStrings::isFourPlayerModeEnabled) SetActive(FourPlayerMenuButton, false);
  // `GameManager` outlasts the scene, so these handles are set again at each menu start; the ones
  // from an earlier menu point to objects that are gone.
  gm.FacebookLinkButton = FacebookLinkButton;
  gm.dialog = dialog;
  gm.matchPlayerObject = matchPlayer;
  gm.backButtonMatchPlayers = backButtonMatchPlayers;
  SetText(videoRewardText, "+" + std::to_string(StaticStrings::rewardForVideoAd));
  SetText(playerName, gm.nameMy);
  // An account that signed in through Facebook has nothing left to link.
  if (Device::IsOpen() &&
      PlayerPrefs().GetString(login_prefs::kLoggedType) == logged_type::kFacebook)
    SetActive(FacebookLinkButton, false);
  // With no avatar chosen, the picture keeps the sprite the scene gave it.
  if (!gm.avatarMy.empty())
    if (GameObject* a = playerAvatar.get())
      if (auto* image = a->GetComponent<Image>()) image->sprite = gm.avatarMy;
  gm.myAvatarGameObject = playerAvatar;
  gm.myNameGameObject = playerName;
  gm.initMenuScript = Handle<InitMenuScript>(this);
  if (StaticStrings::hideCoinsTabInShop) SetActive(coinsTab, false);
  SetText(rewardDialogText,
          "1 Video = " + std::to_string(StaticStrings::rewardForVideoAd) + " Coins");
  // Every eighth match the player is asked once to rate the game, until they do.
  if (Device::IsOpen()) {
    // A device without a counter reads 1, which is no multiple of eight, so a new player is not
    // asked.
    const int played = PlayerPrefs().GetInt(kGamesPlayedKey, 1);
    // A counter that is not a positive count (an edited preference file) asks nothing.
    const bool due =
        played > 0 && played < std::numeric_limits<int>::max() && played % kRatePromptEvery == 0;
    if (due && PlayerPrefs().GetInt(kGameRatedKey, 0) == 0) {
      Show(rateWindow);
      // Moving the counter on keeps the prompt from returning at the next menu start: 8 becomes 9,
      // and the next count that is due is 16. The upper bound in `due` keeps this addition from
      // overflowing.
      PlayerPrefs().SetInt(kGamesPlayedKey, played + 1);
      PlayerPrefs().Save();
    }
  }
}

// Indexes 0 and 2 share one screen and differ in the game type, which is set before the screen
// opens so that it can be read there.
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

// The menu and title hidden here come back through `backToMenuFromTableSelect`. The argument has
// no effect.
void InitMenuScript::showSelectTableScene(bool) {
  SetActive(menuCanvas, false);
  SetActive(gameTitle, false);
  Show(GameConfigurationScreen);
}

void InitMenuScript::backToMenuFromTableSelect() {
  // Takes back the flag that the offline and computer entries set, so that a match chosen next
  // does not inherit it.
  GameManager::Instance().offlineMode = false;
  if (GameObject* t = tablesCanvas.get()) {
    // The reverse of `Show`: the window system closes the window if it can, otherwise the object
    // is deactivated.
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

// The offline flag set here lasts while the player is on the set-up screen; `startQuickGame`
// clears it when the match begins.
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
  // The hook is tested because calling an empty `std::function` throws. It runs after both flags
  // are settled and before the search starts, so the matchmaking screen is already up when the
  // search reports back.
  if (showMatchPlayers) showMatchPlayers();
  if (PlayFabManager* m = gm.playfabManager.get()) {
    m->JoinRoomAndStartGame();
  } else {
    Debug::LogError("No online services: the match search did not start");
  }
}

// The table number is not used; the fee alone tells the tables apart and must be stored before the
// search starts.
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
  // Reached without the online manager or without a registered friends menu: the window opens with
  // whatever it already holds.
  if (GameObject* f = fbFriendsMenu.get()) {
    if (!menus::OpenMenuWindow(f->name())) f->SetActive(true);
  }
}

void InitMenuScript::ShowRewardedAd() { AdsManager::Get().ShowVideo(); }

// Despite its name this leaves the game running. The rated mark is saved before the browser opens,
// so it is kept even if the player does not come back; it records the tap, not an actual rating.
void InitMenuScript::QuitApp() {
  if (Device::IsOpen()) {
    PlayerPrefs().SetInt(kGameRatedKey, 1);
    PlayerPrefs().Save();
  }
  SystemBrowser::OpenURL(StaticStrings::StoreListingUrl());
  if (GameObject* r = rateWindow.get()) menus::HideMenuWindow(r);
}

void InitMenuScript::showChangeDialog() {
  // A message left from an earlier refused name would otherwise still be there when the dialog
  // opens again.
  SetActive(tooShortText, false);
  Show(changeDialog);
}

void InitMenuScript::changeUserName() {
  GameManager& gm = GameManager::Instance();
  // Without an input field the name counts as empty and takes the path of a name that is too
  // short.
  const InputField* field = inputNewName ? inputNewName->GetComponent<InputField>() : nullptr;
  const std::string name = field ? field->text() : std::string();
  auto hideDialog = [this] {
    if (GameObject* d = changeDialog.get()) menus::HideMenuWindow(d);
  };
  if (StaticStrings::IsAddCoinsHackString(name)) {
    PlayerDataService::SignedIn().addCoinsRequest(kDeveloperCoins);
    hideDialog();
    return;
  }
  // A refused name leaves the dialog open with the reason shown, so the player can correct it.
  if (name.size() < account_limits::kNicknameMinChars) {
    SetText(tooShortText, std::string(kTooShortMessage));
    SetActive(tooShortText, true);
    return;
  }
  // Names travel inside ";"-separated invitations, as registration checks too.
  if (name.size() > account_limits::kNicknameMaxBytes || !IsInvitationSafeName(name)) {
    SetText(tooShortText, std::string(kUnusableNameMessage));
    SetActive(tooShortText, true);
    return;
  }
  std::shared_ptr<BackendClient> backend = gm.backendClient;
  PlayFabManager* manager = gm.playfabManager.get();
  hideDialog();
  if (!backend || !manager) {
    Debug::LogError("Title Display name updated error: " + std::string(kTransportError));
    return;
  }
  // The answers may come after the scene has changed, so the menu is reached through a handle. The
  // client is held weakly because a callback it stores must not keep it alive.
  Handle<InitMenuScript> self = this;
  std::weak_ptr<BackendClient> weak = backend;
  // Two steps in sequence: the display name first, then the public player data once that
  // succeeded. The local copies change after both, so a refused name never appears on this device.
  backend->SetDisplayName(
      manager->PlayFabId,
      [self, weak, name](const std::string&) {
        std::shared_ptr<BackendClient> b = weak.lock();
        if (!b) return;
        b->UpdateUserData(
            {{std::string(MyPlayerData::PlayerName), name}}, UserDataPermission::Public,
            [self, name] {
              GameManager& g = GameManager::Instance();
              // The player data may not have been loaded yet; then there is no cached entry to
              // bring up to date.
              if (g.myPlayerData.data)
                (*g.myPlayerData.data)[std::string(MyPlayerData::PlayerName)].value = name;
              if (Device::IsOpen()) {
                PlayerPrefs().SetString(kGuestPlayerNameKey, name);
                PlayerPrefs().Save();
              }
              g.nameMy = name;
              // The stored name is updated in any case, the label only if this menu still exists.
              if (InitMenuScript* m = self.get()) SetText(m->playerName, name);
              Debug::Log("Nickname changed");
            },
            [](const BackendError& e) { Debug::LogError("Data updated error " + e.message); });
      },
      [](const BackendError& e) {
        Debug::LogError("Title Display name updated error: " + e.code);
      });
}

void InitMenuScript::switchUser() {
  GameManager& gm = GameManager::Instance();
  // The account and login managers go, the realtime connection closes, and nothing of the
  // player stays on the device: not the preferences, not the stored login password.
  if (PlayFabManager* manager = gm.playfabManager.get()) manager->clear();
  ClearPlayerPrefs::clear();
  gm.avatarMy.clear();
  gm.resetAllData();
  SceneManager::LoadScene("LoginSplash");
}

void InitMenuScript::LinkToFacebook() {
  if (FacebookManager* fb = GameManager::Instance().facebookManager.get()) fb->FBLinkAccount();
}

}  // namespace vn
