/*
 * Reads and sets the times held by the current World, and turns the system clock into local ticks
 * counted from 1 January of year 1. World::Frame refreshes the frame values before any game code
 * runs.
 */
#include "platform/engine/Time.h"

#include <algorithm>
#include <ctime>

#include "platform/engine/World.h"

namespace vn {

float Time::deltaTime() { return World::Current().time().deltaTime; }
float Time::unscaledDeltaTime() { return World::Current().time().unscaledDeltaTime; }
double Time::time() { return World::Current().time().time; }
double Time::unscaledTime() { return World::Current().time().unscaledTime; }
float Time::timeScale() { return World::Current().time().timeScale; }
// A negative scale becomes 0, which halts scaled time but not unscaled time.
void Time::SetTimeScale(float scale) { World::Current().time().timeScale = scale < 0 ? 0 : scale; }
uint64_t Time::frameCount() { return World::Current().time().frameCount; }

int64_t Time::localTicks() {
  const World* w = World::CurrentOrNull();
  return w ? w->clock().LocalTicks() : SystemLocalTicks();
}

int64_t SystemLocalTicks() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond = now - system_clock::from_time_t(seconds);
  // to_time_t may round up, which would make the fraction negative.
  const int64_t fraction =
      std::max<int64_t>(0, duration_cast<duration<int64_t, std::ratio<1, kTicksPerSecond>>>(
                               sinceSecond)
                               .count());
  // tm_year counts from 1900 and tm_mon from 0.
  const sys_days date{year{local.tm_year + 1900} / static_cast<unsigned>(local.tm_mon + 1) /
                      static_cast<unsigned>(local.tm_mday)};
  const sys_days yearOne{year{1} / 1 / 1};
  const int64_t days = (date - yearOne).count();
  // A leap second, 60, is held at 59 so the day cannot overrun. 01:02:03 gives (1 * 60 + 2) * 60 +
  // 3 = 3723.
  const int64_t secondOfDay =
      (int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
  return (days * 86400 + secondOfDay) * kTicksPerSecond + fraction;
}

}  // namespace vn
