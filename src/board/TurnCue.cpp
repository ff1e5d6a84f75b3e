/*
 * Decides each frame whether the cue is wanted, then draws its pulse. In the watching modes a
 * change of the watched object restarts the clock and switches the target; while the pulse lasts,
 * the elapsed time becomes a phase that Apply draws around the resting look stored by Awake.
 */
#include "board/TurnCue.h"

#include <cmath>

#include "platform/engine/Time.h"

namespace vn {

void TurnCue::Awake() {
  if (!target) target = gameObject();
  if (GameObject* t = target.get()) restScale_ = t->rect().localScale;
  if (Image* g = glow.get()) restAlpha_ = g->color.a;
}

bool TurnCue::WatchedWantsCue() const {
  const GameObject* w = watched.get();
  if (!w) return false;
  switch (watch) {
    case Watch::ShownWhileActive: return w->activeInHierarchy();
    // An inactive object is never active in the hierarchy, so its parent is asked instead.
    case Watch::ShownWhileInactive: return !w->activeSelf() && w->parent() && w->parent()->activeInHierarchy();
    case Watch::Self: return true;
  }
  return false;
}

void TurnCue::Update() {
  if (watch != Watch::Self) {
    const bool want = WatchedWantsCue();
    if (want != shown_) {
      shown_ = want;
      elapsed_ = 0;
      if (GameObject* t = target.get(); t && t != gameObject()) t->SetActive(want);
      if (!want) Apply(0);
    }
    if (!want) return;
  }
  if (!pulsing()) return;
  elapsed_ += Time::deltaTime();
  // The frame that reaches 0.8 x 5 = 4 s draws phase 0, which leaves the cue at rest.
  Apply(pulsing() ? static_cast<float>(std::fmod(elapsed_, kPulseSeconds) / kPulseSeconds) : 0);
}

void TurnCue::Apply(float phase) {
  // A breath: grows and brightens, then settles; phase 0 is the resting look.
  const float wave = 0.5f - 0.5f * std::cos(phase * 6.2831853f);
  if (GameObject* t = target.get()) {
    const float s = 1.0f + scaleAmplitude * wave;
    t->rect().localScale = {restScale_.x * s, restScale_.y * s, restScale_.z};
  }
  if (Image* g = glow.get()) g->color.a = restAlpha_ * (1.0f - (1.0f - alphaLow) * wave);
}

}  // namespace vn
