/*
 * Computes the time left to a free spin, formats it, and reads back the stored time of the last
 * one, with the current time passed in by the caller.
 */
#include "menus/FortuneWheelTimer.h"

#include <charconv>
#include <cstdio>

#include "platform/engine/Clock.h"

namespace vn {

FreeTurnCountdown CountdownTo(int64_t nextFreeTicks, int64_t nowTicks) {
  FreeTurnCountdown c;
  // A moment already past gives 0, never a negative rest. Fractions of a second are dropped: 97205
  // seconds left become 27:00:05.
  const int64_t left = nextFreeTicks > nowTicks ? (nextFreeTicks - nowTicks) / kTicksPerSecond : 0;
  c.hours = left / 3600;
  c.minutes = static_cast<int>(left / 60 % 60);
  c.seconds = static_cast<int>(left % 60);
  c.ready = left < 1;
  return c;
}

std::string FormatCountdown(const FreeTurnCountdown& c) {
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(c.hours), c.minutes,
                c.seconds);
  return text;
}

int64_t LastFreeTurnTicks(std::optional<std::string_view> stored, int64_t nowTicks) {
  if (!stored) return nowTicks;
  int64_t ticks = 0;
  const char* end = stored->data() + stored->size();
  const auto [last, ec] = std::from_chars(stored->data(), end, ticks);
  // Text after the digits leaves last short of end, so a partly readable value is rejected too.
  if (stored->empty() || ec != std::errc() || last != end || ticks < 0) return nowTicks;
  return ticks > nowTicks ? nowTicks : ticks;
}

}  // namespace vn
