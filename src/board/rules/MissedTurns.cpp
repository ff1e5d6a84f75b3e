#include "board/rules/MissedTurns.h"

#include <cassert>

namespace vn::rules {

MissedTurn RecordMissedTurn(std::vector<std::int32_t>& chances, int seat) {
  assert(seat >= 0 && "a seat of the table");
  if (static_cast<int>(chances.size()) <= seat) chances.resize(seat + 1, 0);
  // Every seat counts its own misses, two-seat tables included.
  if (chances[seat] >= kMaxChances) return {true, chances[seat]};
  return {false, ++chances[seat]};
}

}  // namespace vn::rules
