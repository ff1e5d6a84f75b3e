#pragma once
// The finish window: the seats in finishing order with the first and second prize, the
// local player's row highlighted.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace vn {

// One row of the window: who sat in a seat.
struct FinishRow {
  std::string id;
  std::string name;
  std::string avatar;  // sprite name; empty for none
};

class GameFinishWindowController : public Component {
 public:
  static constexpr int kRows = 4;

  Handle<GameObject> Window;
  std::array<Handle<GameObject>, kRows> AvatarsMain{};
  std::array<Handle<Image>, kRows> AvatarsImage{};
  std::array<Handle<Text>, kRows> Names{};
  std::array<Handle<GameObject>, kRows> Backgrounds{};
  std::array<Handle<GameObject>, 2> PrizeMainObjects{};
  std::array<Handle<Text>, 2> prizeText{};
  std::array<Handle<GameObject>, kRows> placeIndicators{};
  // The local player's id in the room: its row is highlighted.
  std::string localPlayerId;
  std::string defaultAvatar = "avatar0";
  // False when nothing is at stake (pass-and-play, play against the computer): no prize box.
  bool prizesAtStake = true;
  // Pass-and-play: every seat is a player at this device, so every win is celebrated.
  bool passAndPlay = false;
  // The window's sounds: a whoosh as it opens, a fanfare when the local player won.
  std::string windowSound = "window_open";
  std::string winSound = "win";
  Handle<GameObject> rays;
  // The room's dice as this device checked them, and where the proof is (online rooms).
  Handle<Text> diceCheckText;
  Handle<Text> proofLinkText;
  static constexpr float kRaysDegreesPerSecond = 40;
  static constexpr double kFanfareSeconds = 2.0;  // about the length of the win sound

  void Start() override;
  void Update() override;
  // "all 143 rolls verified" (or what failed) and the address of the match's proof page.
  void ShowDiceCheck(const std::string& summary, const std::string& proofUrl);
  void showWindow(const std::vector<FinishRow>& playersFinished,
                  const std::vector<FinishRow>& otherPlayers, std::int64_t firstPlacePrize,
                  std::int64_t secondPlacePrize);

 private:
  void ShowRow(int row, const FinishRow& seat);
  bool started_ = false;
};

// Builds the window (hidden) under `parent`; `onLeave` runs when its leave button is tapped,
// `onPlayAgain` (a "PLAY AGAIN" button beside it, only when given) starts a new match.
GameFinishWindowController* BuildGameFinishWindow(GameObject* parent, std::function<void()> onLeave,
                                                  std::function<void()> onPlayAgain = {});

}  // namespace vn
