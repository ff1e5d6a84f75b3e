#pragma once
// The three board events between the devices of a room, as ";"-separated decimal texts.
// A received text is parsed into a checked struct once; anything malformed is refused.
#include <cstdint>
#include <string>
#include <string_view>

#include "board/rules/Parsed.h"

namespace vn::rules {

enum class EnumGame : std::uint8_t { DiceRoll = 50, PawnMove = 51, PawnRemove = 52 };

// The longest board event text read.
inline constexpr size_t kMaxBoardEventChars = 32;

struct DiceRollEvent {  // "value;seat"
  int value = 0;
  int seat = 0;
  friend bool operator==(const DiceRollEvent&, const DiceRollEvent&) = default;
};

struct PawnMoveEvent {  // "pawn;seat;value", the value as rolled (not halved)
  int pawn = 0;
  int seat = 0;
  int value = 0;
  friend bool operator==(const PawnMoveEvent&, const PawnMoveEvent&) = default;
};

struct PawnRemoveEvent {  // "seat;pawn"
  int seat = 0;
  int pawn = 0;
  friend bool operator==(const PawnRemoveEvent&, const PawnRemoveEvent&) = default;
};

std::string encodeDiceRoll(const DiceRollEvent& e);
std::string encodePawnMove(const PawnMoveEvent& e);
std::string encodePawnRemove(const PawnRemoveEvent& e);

// Values must be 1..6, seats below `seatCount`, pawns 0..3.
Parsed<DiceRollEvent> parseDiceRoll(std::string_view text, int seatCount);
Parsed<PawnMoveEvent> parsePawnMove(std::string_view text, int seatCount);
Parsed<PawnRemoveEvent> parsePawnRemove(std::string_view text, int seatCount);

}  // namespace vn::rules
