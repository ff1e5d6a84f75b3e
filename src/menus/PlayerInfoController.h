#pragma once
// The player information window: a player's picture, name and statistics, with an
// add-friend button for another player or an edit-profile button for the local one.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/MyPlayerData.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace vn {

class GameManager;

// "0%" without wins or matches; otherwise 100 × wins / matches to the nearest integer,
// halves to the even neighbour.
std::string WinRateText(std::int64_t wins, std::int64_t gamesPlayed);

class PlayerInfoController : public Component {
 public:
  Handle<GameObject> window;
  Handle<Image> avatar;
  Handle<Text> playername;
  Handle<Text> TotalEarningsValue;
  Handle<Text> CurrentMoneyValue;
  Handle<Text> GamesWonValue;
  Handle<Text> WinRateValue;
  Handle<Text> TwoPlayerWinsValue;
  Handle<Text> GamesPlayedValue;
  Handle<Text> FourPlayerWinsValue;
  Handle<GameObject> FourPlayerWinsText;
  int index = 0;
  std::string defaultAvatar;
  Handle<GameObject> addFriendButton;
  Handle<GameObject> editProfileButton;
  bool isFourPlayerModeEnabled = true;
  // The match state whose seats and profile the window shows (the process-wide one unless a
  // test gives each "device" its own).
  GameManager* matchState = nullptr;

  void Start() override;
  // Index 0 is the local player: the own picture, name and records, with the edit button.
  // Another index shows that seat of the match state, with the add-friend button.
  void ShowPlayerInfo(int index);
  void ShowPlayerInfo(const std::string& avatarSprite, const std::string& name,
                      const std::optional<MyPlayerData>& data);
  void FillData(const std::string& avatarSprite, const std::string& name,
                const std::optional<MyPlayerData>& data);
  void Hide();

 private:
  bool started_ = false;
};

PlayerInfoController* BuildPlayerInfoWindow(GameObject* parent, std::function<void()> onAddFriend);

}  // namespace vn
