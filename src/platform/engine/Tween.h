#pragma once
// Linear value tweens with update and completion callbacks. A tween belongs to an owner
// component and ends with it; it ends exactly on the frame whose time crosses its length.

#include <cstdint>
#include <functional>

#include "platform/engine/Math.h"

namespace vn {

class Component;
using TweenId = uint64_t;

class Tween {
 public:
  static TweenId Value(Component* owner, float from, float to, float seconds,
                       std::function<void(float)> onUpdate,
                       std::function<void()> onComplete = {});
  static TweenId Value(Component* owner, Vec2 from, Vec2 to, float seconds,
                       std::function<void(Vec2)> onUpdate, std::function<void()> onComplete = {});
  static void Cancel(TweenId id);
  static void CancelAll(Component* owner);
  static bool IsRunning(TweenId id);
  static size_t RunningCount();
};

}  // namespace vn
