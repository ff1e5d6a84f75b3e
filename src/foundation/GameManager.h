#pragma once
// The match state that every screen shares: the set-up of the next match, what matchmaking
// learnt about the other players, the seats of the running match and whose turn it is, the
// signed-in profile, and references to the long-lived managers and screen objects. One
// instance, created on first use, alive until the process ends.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/MyPlayerData.h"
#include "foundation/Enums.h"
#include "foundation/PlayerObject.h"
#include "foundation/Sprite.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class BackendClient;
// Controllers that register themselves here; each is a Component defined by its subsystem.
class InitMenuScript;
class PlayFabManager;
class FacebookManager;
class ControlAvatars;
class ConnectionLostController;
class IMiniGame;
class SocialClient;
namespace services {
class ChatClient;
}

// The seats of a match in turn order. The table controller and `GameManager` hold the same
// list object.
using PlayerObjectList = std::vector<std::unique_ptr<PlayerObject>>;

class GameManager {
 public:
  // The single instance, constructed on the first call.
  static GameManager& Instance();

  // Public so that tests can build a fresh one; the game uses Instance() only.
  GameManager();
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  // Clears what belongs to one match and its room; the chosen set-up (mode, type, currency,
  // stake, seat count), the seats, the profile and the references stay.
  void resetAllData();
  void resetTurnVariables();

  static constexpr int kOpponentSlots = 3;
  static constexpr const char* kInitialGameScene = "SoccerScene";

  int32_t readyPlayersCount = 1;
  // The actors whose readiness (179) is counted in `readyPlayersCount`: each sender counts
  // once, whether the long-lived manager or the table heard it first.
  std::set<int> readySenders;
  // Counts a sender's readiness once; answers false for a repeat.
  bool CountReady(int senderActor);
  std::vector<int32_t> botDiceValues;
  std::vector<float> botDelays;
  bool needToKillOpponentToEnterHome = false;
  std::shared_ptr<PlayerObjectList> playerObjects;
  Handle<PlayerObject> currentPlayer;
  Sprite facebookAvatar;
  MyPlayerData myPlayerData;
  std::string privateRoomID;
  std::string GameScene = kInitialGameScene;
  // Slot i describes opponent i; an empty (nullopt) id slot is free.
  std::vector<std::optional<Sprite>> opponentsAvatars;
  std::vector<std::optional<std::string>> opponentsNames;
  std::vector<std::optional<std::string>> opponentsIDs;
  Handle<GameObject> myAvatarGameObject;
  Handle<GameObject> myNameGameObject;
  int32_t requiredPlayers = 4;
  int32_t firstPlayerInGame = 0;
  int32_t currentPlayersCount = 0;
  bool offlineMode = false;
  int32_t myPlayerIndex = 0;
  float playerTime = 20.0f;
  bool LinkFbAccount = false;
  Handle<InitMenuScript> initMenuScript;
  bool stopTimer = false;
  Handle<Component> facebookFriendsMenu;
  Handle<GameObject> matchPlayerObject;
  Handle<GameObject> backButtonMatchPlayers;
  Handle<FacebookManager> facebookManager;
  Handle<GameObject> FacebookLinkButton;
  bool logged = false;
  std::vector<std::string> friendsIDForStatus;
  std::string nameMy;
  Sprite avatarMy;
  std::string avatarMyUrl;
  Handle<GameObject> dialog;
  std::string facebookIDMy;
  Handle<GameObject> invitationDialog;
  std::shared_ptr<services::ChatClient> chatClient;
  bool roomOwner = false;
  Handle<GameObject> friendButtonMenu;
  Handle<GameObject> smallMenu;
  Handle<PlayFabManager> playfabManager;
  std::vector<std::vector<std::string>> friendsStatuses;
  Handle<ControlAvatars> controlAvatars;
  Handle<ConnectionLostController> connectionLost;
  Handle<GameObject> reconnectingWindow;
  Handle<IMiniGame> miniGame;
  std::string invitationID;
  MyGameMode mode = MyGameMode::Classic;
  MyGameType type = MyGameType::TwoPlayer;
  MyGamePlayWith playWith = MyGamePlayWith::Coin;
  bool diceShot = false;
  bool gameSceneStarted = false;
  int32_t payoutCoins = 15000000;
  bool JoinedByID = false;
  // Starts since the services were last reached (a lost connection or a login that got no
  // answer): the next start waits longer before it logs in again.
  int32_t failedStarts = 0;
  // The chat service moved this account to another device; this one stays off the chat.
  bool inUseElsewhere = false;

  // The backend every profile read and write goes through; set by the app at start-up (the
  // services manager uses the same one). While unset, such requests fail.
  std::shared_ptr<BackendClient> backendClient;
  // The social network's login state, graph reads, invitations and shares; set by the app at
  // start-up.
  std::shared_ptr<SocialClient> socialClient;
};

}  // namespace vn
