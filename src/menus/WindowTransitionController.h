#pragma once
// The show and hide animation of a menu window: "ShowScreen" plays each time the window is
// shown, HideScreen plays "HideScreen", whose end hides the window (DisableGameObject).

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class Animator;

class WindowTransitionController : public Component {
 public:
  static constexpr const char* kShowState = "ShowScreen";
  static constexpr const char* kHideState = "HideScreen";
  // The soft whoosh of a window opening.
  static constexpr const char* kOpenSound = "window_open";

  // The part that grows and shrinks (the window's panel); none: the whole window.
  Handle<GameObject> panel;

  void Awake() override;
  void OnEnable() override;
  // Starts the hide animation; a window that is already hiding or hidden is left alone.
  void HideScreen();
  // Hides the window at once (the end of the hide animation).
  void DisableGameObject();
  bool hiding() const { return hiding_; }

 private:
  GameObject* Scaled() const;
  Animator* animator_ = nullptr;
  bool hiding_ = false;
};

}  // namespace vn
