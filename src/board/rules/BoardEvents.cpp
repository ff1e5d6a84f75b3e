/*
 * Turns the three events into short texts and back. Parsing has two stages: readFields accepts
 * only the right number of digit fields, then range tests judge each number by its place, and each
 * stage fails with its own message. The seat comes second in a roll and a move but first in a
 * removal, so an encoder and its parser must change together.
 */
#include "board/rules/BoardEvents.h"

#include <array>
#include <charconv>

#include "board/rules/Board.h"
#include "board/rules/Rules.h"

namespace vn::rules {
namespace {

// Exactly N fields of plain decimal digits (at most 3 each), no sign, no spaces.
template <size_t N>
bool readFields(std::string_view text, std::array<int, N>& out) {
  if (text.size() > kMaxBoardEventChars) return false;
  size_t start = 0;
  for (size_t i = 0; i < N; ++i) {
    // The last field takes the whole rest, so a surplus field is caught by the digit test: read as
    // two fields, "3;1;2" ends in "1;2", and its ';' is refused.
    const size_t end = i + 1 < N ? text.find(';', start) : text.size();
    if (end == std::string_view::npos) return false;
    const std::string_view f = text.substr(start, end - start);
    // Three digits reach 999 at most, so the conversion below cannot overflow and its result needs
    // no check. Leading zeros pass: "006" reads as 6.
    if (f.empty() || f.size() > 3) return false;
    for (char c : f) {
      if (c < '0' || c > '9') return false;
    }
    std::from_chars(f.data(), f.data() + f.size(), out[i]);
    start = end + 1;
  }
  return true;
}

bool validSeat(int seat, int seatCount) { return seat >= 0 && seat < seatCount; }
bool validPawnIndex(int pawn) { return pawn >= 0 && pawn < kPawnsPerSeat; }
bool validValue(int v) { return v >= kMinDiceValue && v <= kMaxDiceValue; }

}  // namespace

std::string encodeDiceRoll(const DiceRollEvent& e) {
  return std::to_string(e.value) + ';' + std::to_string(e.seat);
}

std::string encodePawnMove(const PawnMoveEvent& e) {
  return std::to_string(e.pawn) + ';' + std::to_string(e.seat) + ';' + std::to_string(e.value);
}

std::string encodePawnRemove(const PawnRemoveEvent& e) {
  return std::to_string(e.seat) + ';' + std::to_string(e.pawn);
}

Parsed<DiceRollEvent> parseDiceRoll(std::string_view text, int seatCount) {
  std::array<int, 2> f{};
  if (!readFields(text, f)) return Parsed<DiceRollEvent>::fail("dice roll event malformed");
  // At a table of two seats "6;1" passes, while "6;2" and "7;0" are well formed but refused here.
  if (!validValue(f[0]) || !validSeat(f[1], seatCount)) {
    return Parsed<DiceRollEvent>::fail("dice roll event out of range");
  }
  return Parsed<DiceRollEvent>::ok({f[0], f[1]});
}

Parsed<PawnMoveEvent> parsePawnMove(std::string_view text, int seatCount) {
  std::array<int, 3> f{};
  if (!readFields(text, f)) return Parsed<PawnMoveEvent>::fail("pawn move event malformed");
  if (!validPawnIndex(f[0]) || !validSeat(f[1], seatCount) || !validValue(f[2])) {
    return Parsed<PawnMoveEvent>::fail("pawn move event out of range");
  }
  return Parsed<PawnMoveEvent>::ok({f[0], f[1], f[2]});
}

Parsed<PawnRemoveEvent> parsePawnRemove(std::string_view text, int seatCount) {
  std::array<int, 2> f{};
  if (!readFields(text, f)) return Parsed<PawnRemoveEvent>::fail("pawn remove event malformed");
  if (!validSeat(f[0], seatCount) || !validPawnIndex(f[1])) {
    return Parsed<PawnRemoveEvent>::fail("pawn remove event out of range");
  }
  return Parsed<PawnRemoveEvent>::ok({f[0], f[1]});
}

}  // namespace vn::rules
