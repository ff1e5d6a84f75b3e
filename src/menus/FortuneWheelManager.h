#pragma once
// The fortune wheel window: one free spin each time the interval has passed since the last
// one, paid spins for `TurnCost` coins at any time, a countdown to the next free spin and a
// reminder notification when it is due. The wheel turns for four seconds, eased, and stops
// on a sector drawn by weight, whose reward is credited through the profile.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace vn {

// The reminder of the free spin.
inline constexpr int kFortuneWheelNotificationId = 1;
inline constexpr float kWheelSpinSeconds = 4.f;
inline constexpr float kWheelExtraDegrees = 1800.f;  // five full turns before the stop
inline constexpr float kCoinCounterSeconds = 0.5f;
inline constexpr float kDeltaCoinsSeconds = 1.f;
// The layout's interval may not exceed this (the stored times stay far inside 64 bits).
inline constexpr int kMaxFreeTurnHours = 24 * 366;

class FortuneWheelSector : public Component {
 public:
  Handle<Text> ValueTextObject;
  std::string RewardValue = "100";
  int Probability = 100;
  std::function<void()> RewardCallback;
};

class FortuneWheelManager : public Component {
 public:
  static constexpr std::string_view LAST_FREE_TURN_TIME_NAME = "LastFreeTurnTimeTicks";

  Handle<GameObject> FreeTurnIndicator;
  Handle<Text> timeToFreeText;
  Handle<GameObject> TimeToFreeTurnIndicator;
  Handle<Button> PaidTurnButton;
  Handle<Button> FreeTurnButton;
  Handle<GameObject> Circle;
  Handle<Text> DeltaCoinsText;
  Handle<Text> CurrentCoinsText;
  Handle<GameObject> NextTurnTimerWrapper;
  Handle<Text> NextFreeTurnTimerText;
  int TurnCost = 300;
  bool _isStarted = false;
  std::vector<Handle<FortuneWheelSector>> Sectors;
  float _finalAngle = 0;
  float _startAngle = 0;
  float _currentLerpRotationTime = 0;
  int _currentCoinsAmount = 1000;
  int _previousCoinsAmount = 0;
  int TimerMaxHours = 0;
  int TimerMaxMinutes = 0;
  int TimerMaxSeconds = 10;
  int64_t _timerRemainingHours = 0;
  int _timerRemainingMinutes = 0;
  int _timerRemainingSeconds = 0;
  int64_t _nextFreeTurnTime = 0;  // local ticks
  bool IsPaidTurnEnabled = true;
  bool IsFreeTurnEnabled = true;
  bool _isFreeTurnAvailable = false;
  Handle<FortuneWheelSector> _finalSector;
  // The profile and backend the spins pay and credit through (the process's when unset).
  GameManager* matchState = nullptr;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;

  void TurnWheelButtonClick();
  void TurnWheelForFree();
  void TurnWheelForCoins();
  // Starts a spin; false when it cannot start (a spin runs, no free spin is ready).
  bool TurnWheel(bool isFree);
  void RewardCoins(int awardCoins);
  void SetNextFreeTime();
  void ResetTimer();
  void EnableFreeTurnButton();
  void DisableFreeTurnButton();
  void EnablePaidTurnButton();
  void DisablePaidTurnButton();
  void ShowTurnButtons();
  void ShowFreeTurnButton();
  void ShowPaidTurnButton();
  void UpdateFreeTurnTimer();

  // The sector a draw `r` (1 to the sum of the weights) lands on, by running sums.
  static int SectorOfDraw(const std::vector<int>& weights, int r);
  // Sector i of n stops at 360 / n (the remainder dropped) times i + 1 degrees.
  static float StopAngle(int sector, int sectorCount);
  // The eased angle share after `p` (0..1) of the spin.
  static float SpinEase(float p);

 private:
  GameManager& Match() const { return matchState ? *matchState : GameManager::Instance(); }
  void UpdateSpin();
  void AnimateCoinCounter();
  void ShowDelta(const std::string& text);
  bool PayForSpin();
  int SectorUnderPointer(float angle) const;
  void SetCircleAngle(float angle);
  int lastTickSector_ = -1;
  // Seconds the coin counter has been running, or negative while it rests.
  float counterElapsed_ = -1;
};

}  // namespace vn
