#pragma once
// The free spin's clock, as pure functions of local tick counts (100-ns ticks since
// 0001-01-01 on the device's clock): the countdown to the next free spin and the stored time
// of the last one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vn {

struct FreeTurnCountdown {
  bool ready = false;
  // Whole hours left, however many days that makes; then minutes and seconds of the hour.
  int64_t hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// What is left from `nowTicks` to `nextFreeTicks`: ready once less than a second is left.
FreeTurnCountdown CountdownTo(int64_t nextFreeTicks, int64_t nowTicks);
// "HH:MM:SS", each part at least two digits ("27:00:05" a day and three hours ahead).
std::string FormatCountdown(const FreeTurnCountdown& c);

// The last free spin as stored (decimal ticks): absent or unreadable counts as now, and so
// does a time later than now (the device's clock was set back), so that it neither blocks
// spins for as long as the clock went back nor grants extra ones.
int64_t LastFreeTurnTicks(std::optional<std::string_view> stored, int64_t nowTicks);

}  // namespace vn
