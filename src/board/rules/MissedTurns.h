#pragma once
// Missed turns: a seat whose turn timer runs out is forgiven five times, each marked on its
// panel; the sixth miss removes the seat from the match.
#include <cstdint>
#include <vector>

namespace vn::rules {

inline constexpr int kMaxChances = 5;

struct MissedTurn {
  bool removesSeat = false;
  int marked = 0;  // markers shown for the seat after this miss
};

// Counts one missed turn of `seat` in `chances` (one counter a seat, grown as needed).
MissedTurn RecordMissedTurn(std::vector<std::int32_t>& chances, int seat);

}  // namespace vn::rules
