/*
 * Checks the text form of three board events, in which numbers are joined by semicolons. Valid
 * texts must parse to the expected fields, encoding must give back the same text, and anything
 * malformed or out of range must yield no event. The parsers take the number of seats, because the
 * highest valid seat depends on the table.
 */
#include <gtest/gtest.h>

#include "board/rules/BoardEvents.h"

namespace vn::rules {
namespace {

constexpr int kSeats = 4;

TEST(BoardEvents, ReadWhatTheyCarry) {
  EXPECT_EQ(parseDiceRoll("4;2", kSeats).value, (DiceRollEvent{4, 2}));
  EXPECT_EQ(parsePawnMove("1;3;6", kSeats).value, (PawnMoveEvent{1, 3, 6}));
  EXPECT_EQ(parsePawnRemove("2;1", kSeats).value, (PawnRemoveEvent{2, 1}));
}

TEST(BoardEvents, EncodingReadsBack) {
  EXPECT_EQ(encodeDiceRoll({4, 2}), "4;2");
  EXPECT_EQ(encodePawnMove({1, 3, 6}), "1;3;6");
  EXPECT_EQ(encodePawnRemove({2, 1}), "2;1");
  // Dice values run from 1 to 6, while seats and pawns count from 0.
  for (int v = 1; v <= 6; ++v) {
    for (int s = 0; s < kSeats; ++s) {
      for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(parsePawnMove(encodePawnMove({p, s, v}), kSeats).value, (PawnMoveEvent{p, s, v}));
      }
    }
  }
}

TEST(BoardEvents, MalformedOrOutOfRangeIsDropped) {
  struct Bad {
    const char* text;
    int kind;  // 50, 51, 52
  };
  // With four seats the last valid seat is 3, so "4;4" fails as a roll and "1;4;6" as a move.
  // "4;1" fails as a removal because pawns also stop at 3. Spaces, signs and a trailing newline
  // are refused, not trimmed.
  const Bad cases[] = {
      {"", 50},      {"4", 50},
      {"4;", 50},    {";2", 50},
      {"4;2;", 50},  {"4;2;1", 50},
      {"4;-2", 50},  {" 4;2", 50},
      {"4;2 ", 50},  {"x;1", 50},
      {"7;1", 50},   {"0;1", 50},
      {"4;4", 50},   {"4;99999999999", 50},
      {"1;3", 51},   {"1;3;6;", 51},
      {"4;3;6", 51}, {"1;4;6", 51},
      {"1;3;0", 51}, {"1;3;7", 51},
      {"1,3,6", 51}, {"+1;3;6", 51},
      {"2;4", 52},   {"4;1", 52},
      {"2", 52},     {"2;1;0", 52},
      {"2;1\n", 52},
  };
  for (const Bad& c : cases) {
    bool accepted = false;
    if (c.kind == 50) accepted = bool(parseDiceRoll(c.text, kSeats));
    if (c.kind == 51) accepted = bool(parsePawnMove(c.text, kSeats));
    if (c.kind == 52) accepted = bool(parsePawnRemove(c.text, kSeats));
    EXPECT_FALSE(accepted) << c.kind << " accepted \"" << c.text << "\"";
  }
  // The same text parses in the first test, where the table has four seats.
  EXPECT_FALSE(parseDiceRoll("4;2", 2)) << "seat 2 of a two-seat table";
}

}  // namespace
}  // namespace vn::rules
