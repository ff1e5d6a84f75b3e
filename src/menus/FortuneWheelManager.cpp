/*
 * Runs a prize wheel: Update refreshes the buttons and the countdown and advances a running spin,
 * while LateUpdate animates the coin counter. A click goes through TurnWheelButtonClick to a free
 * spin, or through PayForSpin to a paid one; TurnWheel draws the sector and fixes the final angle
 * before anything moves, and UpdateSpin eases the circle there and then runs the sector's
 * RewardCallback. The time of the last free spin is kept on the device and on the account, and
 * Awake lets the account's value replace the device's. _currentCoinsAmount is the window's own
 * counter, separate from the profile's coins, which change through addCoinsRequest.
 */
#include "menus/FortuneWheelManager.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "accounts/PlayerDataService.h"
#include "foundation/StaticStrings.h"
#include "menus/FortuneWheelTimer.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/notifications/LocalNotifications.h"
#include "platform/store/Device.h"
#include "platform/ui/Audio.h"

namespace vn {
namespace {

constexpr const char* kTickSound = "wheel_tick";
constexpr const char* kRewardSound = "reward";
constexpr const char* kPaySound = "coins";
constexpr const char* kHideDelta = "HideDeltaCoins";

std::optional<std::string> StoredLastFreeTurn() {
  const std::string key(FortuneWheelManager::LAST_FREE_TURN_TIME_NAME);
  // A closed store and a missing key give the same answer, which LastFreeTurnTicks then counts as
  // a spin taken now.
  if (!Device::IsOpen() || !PlayerPrefs().HasKey(key)) return std::nullopt;
  return PlayerPrefs().GetString(key);
}

void StoreLastFreeTurn(int64_t ticks) {
  if (!Device::IsOpen()) return;
  PlayerPrefs().SetString(FortuneWheelManager::LAST_FREE_TURN_TIME_NAME, std::to_string(ticks));
  PlayerPrefs().Save();
}

}  // namespace

// With weights 220, 120, 180 the running sums are 220, 340, 520: a draw of 220 gives sector 0 and
// 221 gives sector 1. A sector of weight 0 adds nothing to the sum, so no draw from 1 up to the
// total lands on it.
int FortuneWheelManager::SectorOfDraw(const std::vector<int>& weights, int r) {
  int sum = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    sum += std::max(0, weights[i]);
    if (sum >= r) return static_cast<int>(i);
  }
  // A draw above the total falls on the last sector; an empty list gives -1, which is no valid
  // index.
  return weights.empty() ? -1 : static_cast<int>(weights.size()) - 1;
}

// Eight sectors give steps of 45 degrees: sector 0 stops at 45 and sector 7 at 360. Seven give
// steps of 51, so the last one stops at 357.
float FortuneWheelManager::StopAngle(int sector, int sectorCount) {
  const int step = sectorCount > 0 ? 360 / sectorCount : 0;
  return static_cast<float>(step * (sector + 1));
}

// The polynomial 6p^5 - 15p^4 + 10p^3 goes from 0 to 1 with zero slope at both ends, so the wheel
// starts and stops gently; p = 0.5 gives exactly 0.5.
float FortuneWheelManager::SpinEase(float p) { return p * p * p * (p * (6 * p - 15) + 10); }

void FortuneWheelManager::Awake() {
  Debug::Log("Fortune wheel awake");
  GameManager& gm = Match();
  PlayerDataService profile(gm.backendClient, gm.myPlayerData);
  if (std::optional<std::string> account = profile.GetLastFortuneTime()) {
    const int64_t now = Time::localTicks();
    // An account value that cannot be read also comes back as now, so the text comparison below
    // differs and the account gets a readable time again.
    const int64_t last = LastFreeTurnTicks(*account, now);
    // A time ahead of this device's clock (set back since) starts the interval now, on the
    // account too, so that the next window does not bring it back.
    if (std::to_string(last) != *account) {
      Debug::Log("Last free turn lies ahead of the clock: counted from now");
      profile.UpdateUserData(
          {{std::string(MyPlayerData::FortuneWheelLastFreeKey), std::to_string(last)}});
    }
    // Has to come before SetNextFreeTime, which takes the last spin from the device's store and
    // not from the account.
    StoreLastFreeTurn(last);
  }
  _previousCoinsAmount = _currentCoinsAmount;
  if (Text* t = CurrentCoinsText.get()) t->text = std::to_string(_currentCoinsAmount);
  for (const Handle<FortuneWheelSector>& h : Sectors) {
    if (FortuneWheelSector* s = h.get()) {
      if (Text* label = s->ValueTextObject.get()) label->text = s->RewardValue;
    }
  }
  // The limits keep the interval small enough for the tick and millisecond products in
  // SetNextFreeTime; a negative setting becomes 0.
  TimerMaxHours = std::clamp(TimerMaxHours, 0, kMaxFreeTurnHours);
  TimerMaxMinutes = std::clamp(TimerMaxMinutes, 0, 59);
  TimerMaxSeconds = std::clamp(TimerMaxSeconds, 0, 59);
  if (!IsFreeTurnEnabled) {
    if (GameObject* w = NextTurnTimerWrapper.get()) w->SetActive(false);
  } else {
    SetNextFreeTime();
    // With nothing stored, SetNextFreeTime has just counted from now. Storing that moment keeps
    // the countdown from starting afresh at the next Awake.
    if (!StoredLastFreeTurn()) StoreLastFreeTurn(Time::localTicks());
  }
}

void FortuneWheelManager::OnEnable() {
  if (Text* delta = DeltaCoinsText.get()) delta->gameObject()->SetActive(false);
  // A count cut short when the window was closed is finished at once: the text jumps to the final
  // amount instead of resuming from a stale one.
  if (counterElapsed_ >= 0) {
    counterElapsed_ = -1;
    _previousCoinsAmount = _currentCoinsAmount;
    if (Text* t = CurrentCoinsText.get()) t->text = std::to_string(_currentCoinsAmount);
  }
}

// Sets the next free spin to the last one plus the interval: with 24 hours and a spin taken 5
// hours ago, 19 hours are left. The available flag is cleared even when that time has already
// passed; the next UpdateFreeTurnTimer sets it again.
void FortuneWheelManager::SetNextFreeTime() {
  Debug::Log("Next free turn");
  _timerRemainingHours = TimerMaxHours;
  _timerRemainingMinutes = TimerMaxMinutes;
  _timerRemainingSeconds = TimerMaxSeconds;
  const int64_t now = Time::localTicks();
  const std::optional<std::string> stored = StoredLastFreeTurn();
  const int64_t last =
      LastFreeTurnTicks(stored ? std::optional<std::string_view>(*stored) : std::nullopt, now);
  const int64_t interval = (int64_t{TimerMaxHours} * 3600 + TimerMaxMinutes * 60 + TimerMaxSeconds);
  _nextFreeTurnTime = last + interval * kTicksPerSecond;
  _isFreeTurnAvailable = false;
  LocalNotifications& notifications = LocalNotifications::Instance();
  // Cancelled before the setting is looked at, so a reminder scheduled earlier goes away when
  // notifications are off, and is replaced, not doubled, when they are on.
  notifications.Cancel(kFortuneWheelNotificationId);
  // The setting is stored inverted: 0 leaves reminders on, and so does a closed store.
  const int off = Device::IsOpen() ? PlayerPrefs().GetInt(StaticStrings::NotificationsKey) : 0;
  if (off == 0) {
    Debug::Log("Start notification");
    LocalNotification n;
    n.id = kFortuneWheelNotificationId;
    n.title = StaticStrings::notificationTitle;
    n.message = StaticStrings::notificationMessage;
    n.accent = Color::FromRgb(255, 68, 68, 255);
    n.sound = n.vibrate = n.lights = true;
    n.bigIcon = "app_icon";
    // The full interval from now, as the reminder has always counted it.
    notifications.Schedule(std::move(n), interval * 1000);
  } else {
    Debug::Log("Notification disabled");
  }
}

void FortuneWheelManager::ResetTimer() {
  // Removes the device's record alone; a countdown already running goes on from _nextFreeTurnTime.
  if (Device::IsOpen()) PlayerPrefs().DeleteKey(LAST_FREE_TURN_TIME_NAME);
}

// ------------------------------------------------------------------ buttons

namespace {
void SetUsable(Button* b, bool usable) {
  if (!b) return;
  // An unusable button stays visible at half opacity.
  b->interactable = usable;
  if (Image* img = b->gameObject()->GetComponent<Image>()) img->color.a = usable ? 1.f : 0.5f;
}
}  // namespace

void FortuneWheelManager::EnableFreeTurnButton() { SetUsable(FreeTurnButton.get(), true); }
void FortuneWheelManager::DisableFreeTurnButton() { SetUsable(FreeTurnButton.get(), false); }
void FortuneWheelManager::EnablePaidTurnButton() { SetUsable(PaidTurnButton.get(), true); }
void FortuneWheelManager::DisablePaidTurnButton() { SetUsable(PaidTurnButton.get(), false); }

// One of the two buttons shows at a time: they sit in one place.
void FortuneWheelManager::ShowFreeTurnButton() {
  if (Button* b = FreeTurnButton.get()) b->gameObject()->SetActive(true);
  if (Button* b = PaidTurnButton.get()) b->gameObject()->SetActive(false);
}

void FortuneWheelManager::ShowPaidTurnButton() {
  if (Button* b = PaidTurnButton.get()) b->gameObject()->SetActive(true);
  if (Button* b = FreeTurnButton.get()) b->gameObject()->SetActive(false);
}

// Runs on each Update, so the paid button follows changes in the profile's coins without a
// separate signal. If a free spin falls due during a paid one, the free button already shows as
// usable, but TurnWheel refuses it until the wheel rests.
void FortuneWheelManager::ShowTurnButtons() {
  if (_isFreeTurnAvailable) {
    ShowFreeTurnButton();
    EnableFreeTurnButton();
  } else if (!IsPaidTurnEnabled) {
    ShowFreeTurnButton();
    DisableFreeTurnButton();
  } else {
    ShowPaidTurnButton();
    const std::optional<int32_t> coins = Match().myPlayerData.GetCoins();
    // Coins the profile does not know count as too few.
    if (!_isStarted && coins && *coins >= TurnCost) {
      EnablePaidTurnButton();
    } else {
      DisablePaidTurnButton();
    }
  }
}

void FortuneWheelManager::UpdateFreeTurnTimer() {
  // Once ready, the state stays until SetNextFreeTime clears the flag, so the texts are not
  // rewritten while a free spin waits.
  if (_isFreeTurnAvailable) return;
  const FreeTurnCountdown c = CountdownTo(_nextFreeTurnTime, Time::localTicks());
  _timerRemainingHours = c.hours;
  _timerRemainingMinutes = c.minutes;
  _timerRemainingSeconds = c.seconds;
  if (c.ready) {
    if (GameObject* o = FreeTurnIndicator.get()) o->SetActive(true);
    if (GameObject* o = TimeToFreeTurnIndicator.get()) o->SetActive(false);
    if (Text* t = NextFreeTurnTimerText.get()) t->text = "Ready!";
    _isFreeTurnAvailable = true;
    return;
  }
  if (GameObject* o = FreeTurnIndicator.get()) o->SetActive(false);
  if (GameObject* o = TimeToFreeTurnIndicator.get()) o->SetActive(true);
  const std::string text = FormatCountdown(c);
  if (Text* t = NextFreeTurnTimerText.get()) t->text = text;
  if (Text* t = timeToFreeText.get()) t->text = text;
}

// ------------------------------------------------------------------ spins

bool FortuneWheelManager::PayForSpin() {
  // TurnWheel also refuses during a spin, but the test is needed here as well: this method runs
  // first and would otherwise take coins for a turn that never starts.
  if (!IsPaidTurnEnabled || _isStarted) return false;
  GameManager& gm = Match();
  const std::optional<int32_t> coins = gm.myPlayerData.GetCoins();
  if (!coins || *coins < TurnCost) return false;
  // The charge is an addition of a negative amount: a cost of 300 sends -300.
  PlayerDataService(gm.backendClient, gm.myPlayerData).addCoinsRequest(-TurnCost);
  return true;
}

void FortuneWheelManager::TurnWheelButtonClick() {
  if (_isFreeTurnAvailable) {
    TurnWheel(true);
    return;
  }
  TurnWheelForCoins();
}

// Needs no check of its own, since TurnWheel refuses a free spin that is not due.
void FortuneWheelManager::TurnWheelForFree() { TurnWheel(true); }

// A paid spin is always paid for: the coins are taken before the wheel turns.
void FortuneWheelManager::TurnWheelForCoins() {
  if (PayForSpin()) TurnWheel(false);
}

bool FortuneWheelManager::TurnWheel(bool isFree) {
  // One spin at a time, and a free one only when it is due.
  if (_isStarted) return false;
  if (isFree && !_isFreeTurnAvailable) {
    Debug::Log("Free turn refused: not ready");
    return false;
  }
  std::vector<int> weights;
  for (const Handle<FortuneWheelSector>& h : Sectors) {
    const FortuneWheelSector* s = h.get();
    // A lost sector still gets an entry, of weight 0, so that positions in weights match positions
    // in Sectors.
    weights.push_back(s ? std::max(0, s->Probability) : 0);
  }
  const int total = std::accumulate(weights.begin(), weights.end(), 0);
  if (total <= 0) {
    Debug::LogError("Fortune wheel has no sector to stop on");
    return false;
  }
  Debug::Log("turn wheel");
  _currentLerpRotationTime = 0;
  // The upper bound is left out of the range, hence total + 1: a total of 1000 gives draws from 1
  // to 1000, as SectorOfDraw expects.
  const int r = Random::Range(1, total + 1);
  const int sector = SectorOfDraw(weights, r);
  _finalSector = Sectors[sector];
  // Sector 2 of eight stops at 135 + 1800 = 1935 degrees. As UpdateSpin leaves _startAngle below
  // 360, the wheel turns forward by more than four full turns wherever it last stopped.
  _finalAngle = StopAngle(sector, static_cast<int>(Sectors.size())) + kWheelExtraDegrees;
  _isStarted = true;
  // Notes the sector already under the pointer, so that the first frame does not sound a tick for
  // it.
  lastTickSector_ = SectorUnderPointer(_startAngle);
  _previousCoinsAmount = _currentCoinsAmount;
  if (!isFree) {
    // Changes the window's counter only; the profile was charged in PayForSpin.
    _currentCoinsAmount -= TurnCost;
    ShowDelta("-" + std::to_string(TurnCost));
    AnimateCoinCounter();
    Audio::PlayOneShot(kPaySound);
  } else {
    const int64_t now = Time::localTicks();
    // Stored before SetNextFreeTime, which reads this value back to set the next free spin; the
    // other way round it would count from the previous one.
    StoreLastFreeTurn(now);
    GameManager& gm = Match();
    PlayerDataService(gm.backendClient, gm.myPlayerData)
        .UpdateUserData(
            {{std::string(MyPlayerData::FortuneWheelLastFreeKey), std::to_string(now)}});
    SetNextFreeTime();
  }
  return true;
}

void FortuneWheelManager::RewardCoins(int awardCoins) {
  // Both amounts grow by the award: the window's counter here, and the profile's coins through the
  // request below.
  _currentCoinsAmount += awardCoins;
  ShowDelta("+" + std::to_string(awardCoins));
  AnimateCoinCounter();
  Audio::PlayOneShot(kRewardSound);
  GameManager& gm = Match();
  PlayerDataService(gm.backendClient, gm.myPlayerData).addCoinsRequest(awardCoins);
}

void FortuneWheelManager::ShowDelta(const std::string& text) {
  if (Text* delta = DeltaCoinsText.get()) {
    delta->text = text;
    delta->gameObject()->SetActive(true);
  }
  // Without this, the hide still pending from an earlier amount would take the new text away too
  // soon.
  CancelInvoke(kHideDelta);
  Invoke(kHideDelta, kDeltaCoinsSeconds, [this] {
    if (Text* delta = DeltaCoinsText.get()) delta->gameObject()->SetActive(false);
  });
}

// Zero starts the count; LateUpdate does the work and sets -1 when it is done.
void FortuneWheelManager::AnimateCoinCounter() { counterElapsed_ = 0; }

void FortuneWheelManager::LateUpdate() {
  if (counterElapsed_ < 0) return;
  counterElapsed_ += Time::deltaTime();
  Text* t = CurrentCoinsText.get();
  if (counterElapsed_ >= kCoinCounterSeconds) {
    counterElapsed_ = -1;
    _previousCoinsAmount = _currentCoinsAmount;
    if (t) t->text = std::to_string(_currentCoinsAmount);
    return;
  }
  // Going from 1000 to 700, the text shows 850 after 0.25 s, half of kCoinCounterSeconds.
  const float k = counterElapsed_ / kCoinCounterSeconds;
  const float blend = _previousCoinsAmount + (_currentCoinsAmount - _previousCoinsAmount) * k;
  if (t) t->text = std::to_string(static_cast<int>(blend));
}

void FortuneWheelManager::Update() {
  ShowTurnButtons();
  if (IsFreeTurnEnabled) UpdateFreeTurnTimer();
  if (_isStarted) UpdateSpin();
}

int FortuneWheelManager::SectorUnderPointer(float angle) const {
  const int n = static_cast<int>(Sectors.size());
  if (n == 0) return -1;
  const float step = static_cast<float>(360 / n);
  // The inner fmod can be negative for a negative angle; adding 360 and reducing again brings the
  // result into 0 to 360.
  const float a = std::fmod(std::fmod(angle, 360.f) + 360.f, 360.f);
  const int k = static_cast<int>(std::lround(a / step));
  // The inverse of StopAngle: with eight sectors 135 degrees gives k = 3 and sector 2, while 0
  // degrees gives k = 0 and wraps to sector 7, which stops at 360.
  return ((k - 1) % n + n) % n;
}

void FortuneWheelManager::SetCircleAngle(float angle) {
  if (GameObject* c = Circle.get()) c->rect().rotation = angle;
}

void FortuneWheelManager::UpdateSpin() {
  _currentLerpRotationTime += Time::deltaTime();
  const float angle = Circle.get() ? Circle.get()->rect().rotation : _startAngle;
  // The spin ends when its time is up or the circle already stands at the final angle. Without a
  // Circle the angle read is _startAngle, so time decides.
  if (_currentLerpRotationTime <= kWheelSpinSeconds && angle != _finalAngle) {
    const float p = _currentLerpRotationTime / kWheelSpinSeconds;
    const float now = _startAngle + (_finalAngle - _startAngle) * SpinEase(p);
    SetCircleAngle(now);
    const int under = SectorUnderPointer(now);
    // At most one tick sounds per frame, however many sectors passed under the pointer in it.
    if (under != lastTickSector_) {
      lastTickSector_ = under;
      Audio::PlayOneShot(kTickSound, 0.6f);
    }
    return;
  }
  _currentLerpRotationTime = kWheelSpinSeconds;
  // Cleared before the reward runs, so the callback finds the wheel at rest.
  _isStarted = false;
  SetCircleAngle(_finalAngle);
  // 1935 becomes 135, which looks the same; a start below 360 keeps the next _finalAngle ahead of
  // it.
  _startAngle = std::fmod(_finalAngle, 360.f);
  SetCircleAngle(_startAngle);
  // A sector destroyed during the spin gives no reward, but the spin still ends normally.
  if (FortuneWheelSector* s = _finalSector.get()) {
    if (s->RewardCallback) s->RewardCallback();
  }
  CancelInvoke(kHideDelta);
  Invoke(kHideDelta, kDeltaCoinsSeconds, [this] {
    if (Text* delta = DeltaCoinsText.get()) delta->gameObject()->SetActive(false);
  });
}

}  // namespace vn
