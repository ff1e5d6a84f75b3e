/*
 * Works out with modular arithmetic where seats sit and which colour a position wears.
 */
#include "table/Seating.h"

#include <cassert>

namespace vn {

std::vector<int> DisplayPositions(int seatCount, int mySeat, bool diagonal) {
  assert(seatCount > 0 && mySeat >= 0 && mySeat < seatCount && "a seat of the table");
  std::vector<int> positions(seatCount, 0);
  for (int p = 0; p < seatCount; ++p) {
    const int seat = (mySeat + p) % seatCount;
    // With two seats, diagonal and mySeat 1, seat 1 gets 0 and seat 0 gets 2.
    positions[seat] = seatCount == 2 && diagonal && p == 1 ? 2 : p;
  }
  return positions;
}

SeatColour ColourAt(int rotation, int position) {
  // Adding 4 keeps a negative difference within 0..3.
  return static_cast<SeatColour>(((position - rotation) % 4 + 4) % 4);
}

}  // namespace vn
