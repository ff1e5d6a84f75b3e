#pragma once
// Where the seats sit around the board and which colour each display position wears. Every
// device turns the table so that its own player sits at position 0; the colours and the
// board's rotation are a local draw.
#include <cstdint>
#include <vector>

namespace vn {

enum class SeatColour : std::uint8_t { Yellow, Green, Red, Blue };

// The display position of every seat: `mySeat` at 0, the others following in turn order; a
// two-seat table seats the other player opposite (position 2) when `diagonal`, else beside.
std::vector<int> DisplayPositions(int seatCount, int mySeat, bool diagonal);

// Under rotation r (0..3) position 0 wears yellow, green, red or blue and the other positions
// follow round the board; the board picture turns by -90 degrees a step.
SeatColour ColourAt(int rotation, int position);
inline float BoardRotation(int rotation) { return -90.0f * static_cast<float>(rotation); }

}  // namespace vn
