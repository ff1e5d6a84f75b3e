#pragma once
// Prizes of a match in stake units. Stake × seats × percent overflows 32 bits for large
// stakes, so every product is taken in 64 bits.
#include <cstdint>
#include <optional>

namespace vn::rules {

struct Prizes {
  std::int64_t first = 0;
  std::int64_t second = 0;
  friend bool operator==(const Prizes&, const Prizes&) = default;
};

// The online defaults before the wallet answers, for `seats` seats still playing.
Prizes DefaultPrizes(std::int64_t stake, int seats);

// The service's winner percentages: the two-seat row and the four-seat row.
struct WinnerPercentages {
  std::int64_t winner1Two = 0;
  std::int64_t winner1Four = 0;
  std::int64_t winner2Four = 0;
};
Prizes PrizesFromPercentages(std::int64_t stake, int seats, const WinnerPercentages& p,
                             std::int64_t previousSecond);

// The pass-and-play display: first 2×, 2× or 3× the stake for two, three or four seats.
Prizes OfflinePrizes(std::int64_t stake, int seats);

}  // namespace vn::rules
