#pragma once
// Windows that sit above the scene, kept as a stack in the order they opened. The back key
// (Escape, a phone's back button) closes the top one; a tap outside its panel closes it too.
// A scene's BackButton gets the back key when no window is open (a table asks before
// leaving, the start screen before quitting).
#include <functional>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/ui/Event.h"

namespace vn {

class ModalWindow : public Component {
 public:
  // The window's own area: a tap outside it closes the window. None: the whole window.
  Handle<GameObject> panel;
  bool closesOnBack = true;
  bool closesOnOutsideTap = true;
  // Runs instead of hiding the window's object when it is closed (a controller's Hide).
  std::function<void()> onClose;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void Close();
  bool ContainsPanelPoint(Vec2 worldPoint) const;

  // The window opened last that is still open, or none.
  static ModalWindow* Top();
  static int openCount();
  // A tap at `worldPoint` with a window open: answers true when the tap closed the top
  // window (it then reaches nothing else).
  static bool TapOutsideCloses(Vec2 worldPoint);
  // The back key of this frame, answered true once: whoever takes it acts on it.
  static bool TakeBackKey();
};

// The back key of a scene when no window is open.
class BackButton : public Component {
 public:
  UiEvent<> onBack;
  void Update() override;
};

}  // namespace vn
