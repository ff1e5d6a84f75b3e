#include "platform/engine/Time.h"

#include "platform/engine/World.h"

namespace vn {

float Time::deltaTime() { return World::Current().time().deltaTime; }
float Time::unscaledDeltaTime() { return World::Current().time().unscaledDeltaTime; }
double Time::time() { return World::Current().time().time; }
double Time::unscaledTime() { return World::Current().time().unscaledTime; }
float Time::timeScale() { return World::Current().time().timeScale; }
void Time::SetTimeScale(float scale) { World::Current().time().timeScale = scale < 0 ? 0 : scale; }
uint64_t Time::frameCount() { return World::Current().time().frameCount; }

}  // namespace vn
