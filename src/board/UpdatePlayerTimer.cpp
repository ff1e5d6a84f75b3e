/*
 * Uses the picture's fill as the clock itself: updateClock lowers it by the share of the turn that
 * passed, and the warning and the end of the turn follow from its value. Pause keeps the fill,
 * while restartTimer and OnDisable refill it.
 */
#include "board/UpdatePlayerTimer.h"

#include "foundation/GameManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"

namespace vn {

void UpdatePlayerTimer::CacheTimer() {
  if (!timer) timer = gameObject()->GetComponent<Image>();
}

void UpdatePlayerTimer::StopWarning() {
  if (AudioSource* s = warningSource.get()) s->Stop();
}

void UpdatePlayerTimer::OnDisable() {
  if (Image* img = timer.get()) {
    img->SetFillAmount(1);
    paused = false;
    StopWarning();
    // A refilled timer warns again in the seat's next turn.
    timeSoundsStarted = false;
  }
}

void UpdatePlayerTimer::Update() {
  if (!paused) updateClock();
}

void UpdatePlayerTimer::Pause() {
  paused = true;
  StopWarning();
}

void UpdatePlayerTimer::restartTimer() {
  paused = false;
  if (Image* img = timer.get()) img->SetFillAmount(1);
}

void UpdatePlayerTimer::updateClock() {
  Image* img = timer.get();
  if (!img) return;
  BoardTable* t = table();
  if (t) playerTime = t->Match().playerTime;
  if (playerTime <= 0) return;
  // With a turn of 20 s, a frame of 0.1 s takes 0.005 off the fill.
  img->SetFillAmount(img->fillAmount() - Time::deltaTime() / playerTime);
  if (img->fillAmount() < kWarningFill && !timeSoundsStarted) {
    if (AudioSource* s = warningSource.get()) s->Play();
    timeSoundsStarted = true;
  }
  if (img->fillAmount() > 0) return;
  Debug::Log("TIME 0");
  StopWarning();
  if (!t) return;
  // This is reached on each running frame while the fill stays at 0, so the table is asked first
  // whether the chance is already gone.
  if (recordsMissedTurns() && !t->isChancesDeducted()) t->deductChances();
  if (t->Match().offlineMode) return;
  if (myTimer) {
    Debug::Log("Timer call finish turn");
    t->SendFinishTurn();
  }
}

}  // namespace vn
