#pragma once
// The matchmaking screen: one placeholder per opponent slot, filled as persons and bots
// join, the room code of a private room with its share and start buttons, the cancel
// buttons and the join-failed message; it counts the players and tells matchmaking when the
// room is full. `SetMyData` is its own-player part. The connection-lost and reconnect
// windows live across scenes.
#include <array>
#include <string>
#include <vector>

#include "accounts/ConnectionLostController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class ControlAvatars;
class Matchmaking;

inline constexpr int kMatchSlots = 3;

class SetMyData : public Component {
 public:
  Handle<GameObject> avatar, name, matchCanvas, controlAvatars, backButton;
  // Opens the screen before a search starts.
  void MatchPlayer();
  void setBackButton(bool active);
};

class ControlAvatars : public Component {
 public:
  std::string playerJoin = "player_join";
  std::string playerLeft = "player_left";
  Handle<GameObject> FailedToJoinRoomWindow, FailedToJoinRoomText;
  Handle<GameObject> CancelButton, startButtonPrivate;
  Handle<GameObject> RoomIDObject, RoomIDText;
  std::array<Handle<GameObject>, kMatchSlots> OppoProgressBar{}, OppoAvatar{}, OppoAvatarImage{},
      OppoName{}, InviteToJoinButtons{};
  Handle<GameObject> matchPlayersCanvas, cancelGameButton, longTimeMessage, messageBubble;
  Handle<SetMyData> setMyData;
  // What the last share put on the clipboard, and the note that says so.
  Handle<GameObject> shareNote;
  std::string lastShareText;
  std::vector<std::string> audioSources;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void reset();
  void setCancelButton();
  void setBackButton(bool active);
  void updateRoomID(const std::string& id);
  void PlayerJoined(int index, const std::string& id);
  void PlayerDisconnected(int index);
  void ShowJoinFailed(const std::string& error);
  void setPrivateStartUsable(bool usable);

  // Buttons.
  void StartGamePrivate();
  void ShareCode();
  void CancelWaitingForPlayer();
  void cancelMatching();
  void cancelGameInvoke();
  void hideLongTimeMessage();
  void hideMessageBubble();
  void OnApplicationPause(bool paused) override;

 private:
  Matchmaking* matchmaking() const;
  bool isPrivateCreator() const;
  // Slots whose player was reported and counted: only they are counted down on leaving.
  std::array<bool, kMatchSlots> counted_{};
};

class ReconnectWindowController : public Component {
 public:
  Handle<GameObject> window;
  void Start() override;
  void destroy();
};

// Builds the matchmaking screen under `canvas` (hidden until a search opens it).
SetMyData* BuildMatchPlayersCanvas(GameObject* canvas);
// Builds the two windows that live across scenes, once per process.
void BuildKeptWindows();

}  // namespace vn
