/*
 * Turns a pair of end values into a progress callback for the current World, which does the
 * scheduling. The world only knows progress from 0 to 1, and the lambdas map it to a float or a
 * Vec2, so a new value type needs just another overload here.
 */
#include "platform/engine/Tween.h"

#include "platform/engine/World.h"

namespace vn {

TweenId Tween::Value(Component* owner, float from, float to, float seconds,
                     std::function<void(float)> onUpdate, std::function<void()> onComplete) {
  return World::Current().AddTween(
      owner, seconds,
      [from, to, onUpdate = std::move(onUpdate)](float t) {
        // From 10 to 20, a t of 0.25 gives 12.5.
        if (onUpdate) onUpdate(from + (to - from) * t);
      },
      std::move(onComplete));
}

TweenId Tween::Value(Component* owner, Vec2 from, Vec2 to, float seconds,
                     std::function<void(Vec2)> onUpdate, std::function<void()> onComplete) {
  return World::Current().AddTween(
      owner, seconds,
      [from, to, onUpdate = std::move(onUpdate)](float t) {
        if (onUpdate) onUpdate(Vec2::Lerp(from, to, t));
      },
      std::move(onComplete));
}

void Tween::Cancel(TweenId id) { World::Current().CancelTween(id); }
void Tween::CancelAll(Component* owner) { World::Current().CancelTweens(owner); }
bool Tween::IsRunning(TweenId id) { return World::Current().TweenRunning(id); }
size_t Tween::RunningCount() { return World::Current().tweenCount(); }

}  // namespace vn
