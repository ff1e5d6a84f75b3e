/*
 * Plays a window's opening and closing on one Animator with two states, whose callbacks scale the
 * window. Awake registers the states, OnEnable plays the show state, and HideScreen plays the hide
 * state, whose end calls DisableGameObject to switch the object off. The hiding_ flag is set by
 * HideScreen and cleared by that switch-off or by the next OnEnable.
 */
#include "menus/WindowTransitionController.h"

#include "platform/render/art/Animations.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Audio.h"

namespace vn {
namespace {

void SetScale(GameObject* o, float s) {
  if (o) o->rect().localScale = {s, s, 1};
}

}  // namespace

GameObject* WindowTransitionController::Scaled() const {
  GameObject* p = panel.get();
  return p ? p : gameObject();
}

// A shown window grows from smaller with a slight overshoot and shrinks back when hidden, so
// it is felt to open from the button and to fold away.
void WindowTransitionController::Awake() {
  animator_ = gameObject()->GetComponent<Animator>();
  if (!animator_) animator_ = gameObject()->AddComponent<Animator>();
  // The callbacks are kept by the animator, so they hold a handle and test it before each use.
  Handle<WindowTransitionController> self = this;
  // The animator passes the fraction of the state played so far; multiplying by the length gives
  // the curve its seconds.
  animator_->AddState(kShowState, {art::kWindowShowSeconds, [self](float t) {
                                     if (self)
                                       SetScale(
                                           self->Scaled(),
                                           art::WindowShowAt(t * art::kWindowShowSeconds).scale);
                                   }});
  animator_->AddState(kHideState, {art::kWindowHideSeconds, [self](float t) {
                                     if (self)
                                       SetScale(
                                           self->Scaled(),
                                           art::WindowHideAt(t * art::kWindowHideSeconds).scale);
                                   }});
  animator_->onStateEnd.AddListener([self](const std::string& state) {
    if (self && state == kHideState) self->DisableGameObject();
  });
}
void WindowTransitionController::OnEnable() {
  hiding_ = false;
  Audio::PlayOneShot(kOpenSound);
  if (animator_) animator_->Play(kShowState);
}

void WindowTransitionController::HideScreen() {
  // A repeated call must not play the hide state again.
  if (hiding_ || !gameObject()->activeInHierarchy()) return;
  hiding_ = true;
  animator_->Play(kHideState);
}

void WindowTransitionController::DisableGameObject() {
  hiding_ = false;
  // The shrink leaves the panel small, so full size is restored before the object goes inactive.
  SetScale(Scaled(), 1);
  gameObject()->SetActive(false);
}

}  // namespace vn
