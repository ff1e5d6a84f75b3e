#pragma once
// A short banner across the board for the moments a player must understand: a six, three
// sixes, a capture, a pawn home, a missed turn, a win, a removal for inactivity. It pops in
// with its sound, holds, and fades; a new banner replaces the one showing.
#include <string>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace vn {

namespace banner {
inline constexpr std::string_view kSix = "6!";
inline constexpr std::string_view kThreeSixes = "Three sixes! The turn passes";
inline constexpr std::string_view kCapture = "Captured!";
inline constexpr std::string_view kPawnHome = "Pawn home!";
inline constexpr std::string_view kMissedTurn = "Missed turn";
inline constexpr std::string_view kYouWin = "You win!";
inline constexpr std::string_view kRemovedForInactivity = "Removed from the match: six missed turns";

// The sounds that go with them.
inline constexpr std::string_view kGoodNewsSound = "banner";
inline constexpr std::string_view kCaptureSound = "killed_pawn";
inline constexpr std::string_view kPawnHomeSound = "pawn_home";
inline constexpr std::string_view kTurnLostSound = "turn_lost";
inline constexpr std::string_view kWinSound = "win";
inline constexpr std::string_view kRemovedSound = "player_left";
}  // namespace banner

class TableBanner : public Component {
 public:
  static constexpr float kPopSeconds = 0.18f;
  static constexpr float kHoldSeconds = 1.4f;
  static constexpr float kFadeSeconds = 0.35f;
  static constexpr float kShowSeconds = kPopSeconds + kHoldSeconds + kFadeSeconds;

  Handle<GameObject> panel;  // shown while a banner is up
  Handle<Image> back;
  Handle<Text> label;

  // The banner of the scene, if it has one ("//TableBanner").
  static TableBanner* Find();

  // Shows `text` and plays `sound` (none when empty).
  void Show(std::string_view text, std::string_view sound = {});
  bool showing() const;
  const std::string& text() const;

  void Start() override;
  void Update() override;

 private:
  void Apply(float t);
  double elapsed_ = kShowSeconds;
  float backAlpha_ = 1;
};

// Builds the banner (hidden) under `parent`, centred at `centre`.
TableBanner* BuildTableBanner(GameObject* parent, Vec2 centre);

}  // namespace vn
