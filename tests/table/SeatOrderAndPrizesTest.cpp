/*
 * Checks the plain calculations behind a table against fixed values: where seats are drawn and
 * coloured, the order of ids, the prizes and the win-rate text. The tests share no state, so they
 * can run in any order. Rows are checked with EXPECT, so one failing row does not hide the next.
 */
#include <gtest/gtest.h>

#include "menus/PlayerInfoController.h"
#include "table/Prizes.h"
#include "table/SeatOrder.h"
#include "table/Seating.h"

namespace vn {
namespace {

TEST(SeatingTest, EveryDeviceSeatsItselfAtPositionZero) {
  struct Case {
    int seats, mine;
    bool diagonal;
    std::vector<int> positions;
  };
  // Entry s is where seat s is drawn, counted from the device's own seat: with four seats and mine
  // 2, seat 0 lands at (0 - 2) mod 4 = 2. With two seats the opponent sits at 2 if diagonal, else
  // at 1.
  const Case cases[] = {
      {2, 0, true, {0, 2}},       {2, 1, true, {2, 0}},       {2, 1, false, {1, 0}},
      {4, 0, true, {0, 1, 2, 3}}, {4, 2, true, {2, 3, 0, 1}}, {3, 1, true, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayPositions(c.seats, c.mine, c.diagonal), c.positions)
        << c.seats << " seats, mine " << c.mine;
  }
}

TEST(SeatingTest, ColoursTurnWithTheBoard) {
  using enum SeatColour;
  const SeatColour rows[4][4] = {{Yellow, Green, Red, Blue},
                                 {Blue, Yellow, Green, Red},
                                 {Red, Blue, Yellow, Green},
                                 {Green, Red, Blue, Yellow}};
  for (int r = 0; r < 4; ++r) {
    for (int q = 0; q < 4; ++q) EXPECT_EQ(ColourAt(r, q), rows[r][q]) << r << " " << q;
    EXPECT_EQ(BoardRotation(r), -90.0f * r);
  }
}

TEST(SeatOrderTest, SortsIdsAsTheRootCollatorDoes) {
  struct Case {
    std::vector<std::string> ids;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {{"b", "a"}, {"a", "b"}},
      // Case is a secondary difference: letters decide first.
      {{"Bob", "alice", "Carol"}, {"alice", "Bob", "Carol"}},
      {{"a", "A"}, {"a", "A"}},
      // Digits sort before letters, and digit by digit.
      {{"x1", "10", "9", "A1_BOT"}, {"10", "9", "A1_BOT", "x1"}},
      {{"User 2", "User 10", "User 1"}, {"User 1", "User 10", "User 2"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // SeatOrder yields indices into ids, so they are mapped back to strings before comparing.
    for (int k : SeatOrder(c.ids)) got.push_back(c.ids[k]);
    EXPECT_EQ(got, c.sorted);
  }
}

TEST(PrizesTest, DefaultsAndPercentagesIn64Bits) {
  EXPECT_EQ(DefaultPrizes(1000, 4), (Prizes{1200, 0}));
  EXPECT_EQ(DefaultPrizes(500, 2), (Prizes{800, 0}));
  // The deducted fifth is truncated first: 1554 / 5 = 310.8 becomes 310, leaving 1244 rather than
  // 1243.
  EXPECT_EQ(DefaultPrizes(777, 2), (Prizes{1554 - 310, 0}));
  EXPECT_EQ(DefaultPrizes(1000, 1), (Prizes{1000, 0}));
  const WinnerPercentages w{80, 60, 20};
  EXPECT_EQ(PrizesFromPercentages(1000, 4, w, 0), (Prizes{2400, 800}));
  EXPECT_EQ(PrizesFromPercentages(500, 2, w, 0), (Prizes{800, 0}));
  // Three seats pay one prize, like two: 80% of 999 is 799.2, cut to 799.
  EXPECT_EQ(PrizesFromPercentages(333, 3, w, 0), (Prizes{799, 0}));
  // 15,000,000 × 4 × 60 overflows 32 bits.
  EXPECT_EQ(PrizesFromPercentages(15000000, 4, w, 0), (Prizes{36000000, 12000000}));
  EXPECT_EQ(DefaultPrizes(2000000000, 4), (Prizes{2400000000, 0}));
  EXPECT_EQ(OfflinePrizes(100, 2), (Prizes{200, 0}));
  EXPECT_EQ(OfflinePrizes(100, 4), (Prizes{300, 100}));
}

TEST(PlayerInfoTest, WinRateRoundsHalvesToEven) {
  EXPECT_EQ(WinRateText(3, 8), "38%");
  EXPECT_EQ(WinRateText(1, 8), "12%");
  EXPECT_EQ(WinRateText(0, 8), "0%");
  // No games played must give 0%, not a division by zero.
  EXPECT_EQ(WinRateText(5, 0), "0%");
  EXPECT_EQ(WinRateText(2, 3), "67%");
}

}  // namespace
}  // namespace vn
